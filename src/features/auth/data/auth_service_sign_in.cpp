// The sign-in calls of the sign-in service: password sign-in, sign-up, one-time codes
// and the password-reset mail.
#include "features/auth/data/auth_service.h"

#include "core/net/http_call.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "features/auth/data/auth_keys.h"
#include "features/auth/data/auth_log.h"
#include "features/auth/domain/email_rule.h"

#include <QtCore/QRegularExpression>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// Posts passwords, codes and sign-up details to the backend and turns the replies into results for
// the forms. Public calls tidy their arguments and hand them to a coroutine. Password sign-in and
// both code checks share one order: post, parse the reply, resolve its token fields through
// `credentialsImpl`, stage the identity, then save names to the preference store and the session.
// Sign-up and the code request stage no identity; they only start a mail round. The password-reset
// mail goes to the identity service instead of the backend. Handled failures come back as values,
// either false or a message for the user.
const QString kSecureSessionFailure
    = QStringLiteral("Could not establish a secure Firebase session. Please sign in again.");

// The reply's `error` as text, or `fallback` when it carries none.
QString errorText(const JsonMap &reply, const QString &fallback)
{
    // An empty `error` counts as none, so the user is not shown a blank message.
    const QString error = readString(reply, "error");
    return error.isEmpty() ? fallback : error;
}

// Accepts only a JSON boolean true. A missing key, the text "true" and the number 1 all read as
// false.
bool isTrue(const JsonMap &reply, const char *key)
{
    // The type test must come before `get<bool>()`, which throws on a value of another type.
    const auto it = reply.find(key);
    return it != reply.end() && it->is_boolean() && it->get<bool>();
}

// Token fields of a backend reply, each absent unless the reply carries text there.
std::optional<QString> tokenField(const JsonMap &reply, const char *key)
{
    return readOptionalString(reply, key);
}

// The two flags are the onboarding state and success, in that order. A failure leaves both false,
// whatever the reply said about onboarding.
SignInResult signInFailure(const QString &message)
{
    return SignInResult { message, false, false };
}

} // namespace

// Only the address is normalised. The password goes on exactly as typed, since spaces and case can
// be part of it.
QFuture<SignInResult> AuthService::signIn(const QString &email, const QString &password)
{
    return signInImpl(email_rule::normalised(email), password);
}

// Takes its strings by value because the coroutine outlives the caller's arguments once it
// suspends. Rejections return from inside the try block, while a missing reply or an exception
// falls through to the connection message at the end.
Async<SignInResult> AuthService::signInImpl(QString email, QString password)
{
    // Stays empty unless the try block runs to its end, which is how the last statement tells
    // success from an exception.
    std::optional<SignInResult> result;
    try {
        JsonMap body = JsonMap::object();
        body["email"] = toJson(email);
        body["password"] = toJson(password);
        const QFuture<HttpResponse> pending = postBackend(QStringLiteral("/api/signin"), body, _timeouts.signIn);
        const HttpResponse response = co_await pending;
        // Thrown so that a missing reply shares the ending of other exceptions. The transport's
        // own text reaches the debug log, not the user.
        if (!response.replied)
            throw std::runtime_error(response.error.toStdString());
        // Parsed before the status is judged, because an error status can still carry a JSON
        // `error` worth showing. A 502 with an HTML page has none and gives "Server error (502).
        // Please check your connection and try again."
        const std::optional<JsonMap> reply = parseJsonObject(response.body);
        if (!reply)
            co_return signInFailure(QStringLiteral("Server error (") + QString::number(response.status)
                + QStringLiteral("). Please check your connection and try again."));
        // Both conditions must hold, so a 200 without `success` is still a rejection. A 401 with
        // `error` "Account locked" shows that text, and one without `error` shows "Invalid email
        // or password".
        if (response.status != 200 || !isTrue(*reply, "success"))
            co_return signInFailure(errorText(*reply, QStringLiteral("Invalid email or password")));

        // A reply without the flag counts as not yet onboarded.
        const bool onboarded = isTrue(*reply, "onboardingCompleted");
        // Token fields may be missing, so they are passed on as optionals and `credentialsImpl`
        // settles whether they yield credentials.
        const QFuture<std::optional<IdentityCredentials>> resolving = credentialsImpl(tokenField(*reply, "customToken"),
            tokenField(*reply, "idToken"), tokenField(*reply, "refreshToken"), tokenField(*reply, "uid"))
                                                                          .future();
        const std::optional<IdentityCredentials> credentials = co_await resolving;
        // Leaves before this coroutine has staged an identity or written a preference.
        if (!credentials)
            co_return signInFailure(kSecureSessionFailure);
        // Comes after the credentials check because expiry and tokens are read from them. The
        // steps below only add profile data to the staged identity.
        stageAuthenticatedIdentity(email, credentials->expiresAt, credentials->idToken, onboarded,
            credentials->refreshToken, credentials->uid);

        PreferenceStore &preferences = platform::preferences();
        const QString name = readString(*reply, "name");
        // An empty name is skipped, so it does not overwrite one stored earlier. Each name is
        // written twice, to the preference store and to the session, and the two must stay in
        // step.
        if (!name.isEmpty()) {
            preferences.setValue(auth_keys::userName, name);
            setSessionUserName(name);
        }
        const QString businessName = readString(*reply, "businessName");
        if (!businessName.isEmpty()) {
            preferences.setValue(auth_keys::businessName, businessName);
            setSessionBusinessName(businessName);
        }
        // The profile is read after the top-level names, so it wins where both are present. With
        // `name` "Asha" and `creator.name` "Asha Rao", both places end up holding "Asha Rao". Each
        // nested object is optional and is skipped when absent.
        if (const JsonMap *profile = readObject(*reply, "profile")) {
            if (const JsonMap *creator = readObject(*profile, "creator")) {
                const QString creatorName = readString(*creator, "name");
                if (!creatorName.isEmpty()) {
                    preferences.setValue(auth_keys::userName, creatorName);
                    setSessionUserName(creatorName);
                }
            }
            if (const JsonMap *business = readObject(*profile, "business")) {
                const QString profileBusinessName = readString(*business, "name");
                if (!profileBusinessName.isEmpty()) {
                    preferences.setValue(auth_keys::businessName, profileBusinessName);
                    setSessionBusinessName(profileBusinessName);
                }
                // Pairs a field of `business` with its preference key. These values go to the
                // preference store only, with no session copy, and an empty one leaves the stored
                // value alone.
                const std::pair<const char *, QString> copies[] = {
                    { "type", auth_keys::businessType },
                    { "phone", auth_keys::businessPhone },
                    { "address", auth_keys::businessAddress },
                    { "gstin", auth_keys::businessGstin },
                };
                for (const auto &[field, key] : copies) {
                    const QString value = readString(*business, field);
                    if (!value.isEmpty())
                        preferences.setValue(key, value);
                }
            }
            if (const JsonMap *online = readObject(*profile, "online")) {
                // Tests for presence only; unlike the fields above, there is no separate check for
                // empty text.
                if (const auto businessEmail = readOptionalString(*online, "businessEmail"))
                    preferences.setValue(auth_keys::businessEmail, *businessEmail);
            }
        }
        // Set last, so an exception in any earlier step leaves the failure answer in force.
        result = SignInResult { QStringLiteral("Signed in successfully"), onboarded, true };
    } catch (const std::exception &error) {
        qCDebug(lcAuth) << "AuthService::signIn: failed:" << error.what();
    }
    // Reached only after the try block finished or threw, as the rejections above have already
    // returned.
    co_return result.value_or(signInFailure(
        QStringLiteral("Could not connect to authentication server. Please check your internet connection.")));
}

// Address and name lose surrounding spaces here; the password is left as typed.
QFuture<PlainResult> AuthService::signUp(const QString &email, const QString &name, const QString &password)
{
    return signUpImpl(email_rule::normalised(email), name.trimmed(), password);
}

// Success means that the backend accepted the sign-up, not that the user is signed in; no tokens
// are read. The loop settles whether there is a reply, and the code after it settles what the
// reply means.
Async<PlainResult> AuthService::signUpImpl(QString email, QString name, QString password)
{
    const PlainResult connectFailure {
        QStringLiteral("Could not connect to server. Please check your internet connection."), false
    };
    // Built once outside the loop, so both attempts send the same data.
    JsonMap body = JsonMap::object();
    body["name"] = toJson(name);
    body["email"] = toJson(email);
    body["password"] = toJson(password);

    // A second attempt goes out only when the first brought no reply at all. The backend
    // answers a repeated sign-up of an address that is still waiting for its code by
    // mailing the code again, so a retry never makes a second account.
    HttpResponse response;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const QFuture<HttpResponse> pending = postBackend(QStringLiteral("/api/signup"), body, _timeouts.signUp);
        response = co_await pending;
        // Any reply ends the loop, even a 500, because the backend has then seen the request.
        if (response.replied)
            break;
        qCDebug(lcAuth) << "AuthService::signUp: attempt" << attempt << "brought no reply:" << response.error;
        // Leaves before the pause, so the delay runs at most once. At worst the caller waits for
        // two request time-outs and one delay.
        if (attempt == 2)
            co_return connectFailure;
        const QFuture<void> pause = delayFuture(this, _timeouts.signUpRetryDelay);
        co_await pause;
    }

    // The loop ends normally only with a reply, so `response` holds one here.
    const std::optional<JsonMap> reply = parseJsonObject(response.body);
    if (!reply) {
        // Turns an HTML error page into readable text. Status 502 with "<h1>Bad Gateway</h1>"
        // becomes "Server error (502): Bad Gateway", and a body of nothing but tags becomes
        // "Unknown error". Being static, the pattern is built once.
        static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
        QString text = QString::fromUtf8(response.body).remove(tags).trimmed();
        if (text.isEmpty())
            text = QStringLiteral("Unknown error");
        co_return PlainResult {
            QStringLiteral("Server error (") + QString::number(response.status) + QStringLiteral("): ") + text, false
        };
    }
    // The backend's own `message` is preferred, and the fixed text stands in when it is empty.
    if (response.status == 200 && isTrue(*reply, "success")) {
        const QString message = readString(*reply, "message");
        co_return PlainResult { message.isEmpty() ? QStringLiteral("Verification code sent") : message, true };
    }
    co_return PlainResult { errorText(*reply, QStringLiteral("Sign up failed")), false };
}

QFuture<bool> AuthService::requestOtp(const QString &email)
{
    return requestOtpImpl(email_rule::normalised(email));
}

// The body of the reply is not read; only status 200 counts. False covers both a refusal and a
// missing reply, so the caller cannot tell them apart.
Async<bool> AuthService::requestOtpImpl(QString email)
{
    JsonMap body = JsonMap::object();
    body["email"] = toJson(email);
    const QFuture<HttpResponse> pending = postBackend(QStringLiteral("/api/send-otp"), body, _timeouts.requestOtp);
    const HttpResponse response = co_await pending;
    co_return response.replied &&response.status == 200;
}

// The code is trimmed as well, so a space pasted along with it does not spoil the match.
QFuture<bool> AuthService::verifyOtp(const QString &email, const QString &code)
{
    return verifyOtpImpl(email_rule::normalised(email), code.trimmed());
}

// Signs the user in with a code but reports only true or false, so the reason for a refusal is
// lost to the caller. Unlike `signInImpl` it does not look at `success`: status 200 and usable
// credentials decide.
Async<bool> AuthService::verifyOtpImpl(QString email, QString code)
{
    try {
        JsonMap body = JsonMap::object();
        body["email"] = toJson(email);
        body["otp"] = toJson(code);
        const QFuture<HttpResponse> pending = postBackend(QStringLiteral("/api/verify-otp"), body, _timeouts.verifyOtp);
        const HttpResponse response = co_await pending;
        if (!response.replied || response.status != 200)
            co_return false;
        const std::optional<JsonMap> reply = parseJsonObject(response.body);
        if (!reply)
            co_return false;
        const bool onboarded = isTrue(*reply, "onboardingCompleted");
        const QFuture<std::optional<IdentityCredentials>> resolving = credentialsImpl(tokenField(*reply, "customToken"),
            tokenField(*reply, "idToken"), tokenField(*reply, "refreshToken"), tokenField(*reply, "uid"))
                                                                          .future();
        const std::optional<IdentityCredentials> credentials = co_await resolving;
        // A code the backend accepted still gives false when no credentials come of it, since
        // there is no identity to stage.
        if (!credentials)
            co_return false;
        // Staged whether or not onboarding is complete; the flag travels along with the identity.
        stageAuthenticatedIdentity(email, credentials->expiresAt, credentials->idToken, onboarded,
            credentials->refreshToken, credentials->uid);

        // A user still in onboarding keeps what the wizard will ask for.
        const JsonMap *profile = readObject(*reply, "profile");
        // Names are taken from the profile alone here; a top-level `name` is not read. When the
        // flag is false or the profile is missing, both names are skipped and the call still
        // returns true.
        if (onboarded && profile) {
            PreferenceStore &preferences = platform::preferences();
            if (const JsonMap *creator = readObject(*profile, "creator")) {
                if (const auto name = readOptionalString(*creator, "name")) {
                    preferences.setValue(auth_keys::userName, *name);
                    setSessionUserName(*name);
                }
            }
            if (const JsonMap *business = readObject(*profile, "business")) {
                if (const auto name = readOptionalString(*business, "name")) {
                    preferences.setValue(auth_keys::businessName, *name);
                    setSessionBusinessName(*name);
                }
            }
        }
        co_return true;
    } catch (const std::exception &error) {
        qCDebug(lcAuth) << "AuthService::verifyOtp: failed:" << error.what();
    }
    co_return false;
}

QFuture<SignInResult> AuthService::verifySignUpOtp(const QString &email, const QString &code)
{
    return verifySignUpOtpImpl(email_rule::normalised(email), code.trimmed());
}

// Finishes a sign-up by checking the mailed code and signing the user in at once. It follows
// `signInImpl`, except that the text of an exception becomes part of the message shown.
Async<SignInResult> AuthService::verifySignUpOtpImpl(QString email, QString code)
{
    // Carries the exception's text out of the handler to the return at the end.
    QString failure;
    try {
        JsonMap body = JsonMap::object();
        body["email"] = toJson(email);
        body["otp"] = toJson(code);
        const QFuture<HttpResponse> pending
            = postBackend(QStringLiteral("/api/verify-signup-otp"), body, _timeouts.verifySignUpOtp);
        const HttpResponse response = co_await pending;
        if (!response.replied)
            throw std::runtime_error(response.error.toStdString());
        const std::optional<JsonMap> reply = parseJsonObject(response.body);
        // Shares the ending of a missing reply, so a 502 with an HTML page reads "Could not
        // connect to server: Unexpected reply from server (status 502)".
        if (!reply)
            throw std::runtime_error("Unexpected reply from server (status " + std::to_string(response.status) + ")");
        // A readable refusal returns directly and so does not get the "Could not connect to
        // server" prefix.
        if (response.status != 200 || !isTrue(*reply, "success"))
            co_return signInFailure(errorText(*reply, QStringLiteral("Invalid verification code")));

        const bool onboarded = isTrue(*reply, "onboardingCompleted");
        const QFuture<std::optional<IdentityCredentials>> resolving = credentialsImpl(tokenField(*reply, "customToken"),
            tokenField(*reply, "idToken"), tokenField(*reply, "refreshToken"), tokenField(*reply, "uid"))
                                                                          .future();
        const std::optional<IdentityCredentials> credentials = co_await resolving;
        if (!credentials)
            co_return signInFailure(kSecureSessionFailure);
        stageAuthenticatedIdentity(email, credentials->expiresAt, credentials->idToken, onboarded,
            credentials->refreshToken, credentials->uid);

        // Saved whatever the onboarding flag says, unlike in `verifyOtpImpl`, which keeps names
        // only for an onboarded user.
        PreferenceStore &preferences = platform::preferences();
        const QString name = readString(*reply, "name");
        if (!name.isEmpty()) {
            preferences.setValue(auth_keys::userName, name);
            setSessionUserName(name);
        }
        // Only the business name is taken from the profile; the user's name comes from the
        // top-level `name` above.
        if (const JsonMap *profile = readObject(*reply, "profile")) {
            if (const JsonMap *business = readObject(*profile, "business")) {
                if (const auto businessName = readOptionalString(*business, "name")) {
                    preferences.setValue(auth_keys::businessName, *businessName);
                    setSessionBusinessName(*businessName);
                }
            }
        }
        co_return SignInResult { QStringLiteral("Account verified successfully"), onboarded, true };
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    co_return signInFailure(QStringLiteral("Could not connect to server: ") + failure);
}

// The emptiness check follows normalising, so an address of spaces alone is also answered at once,
// through a ready future and without a request.
QFuture<PlainResult> AuthService::sendPasswordResetEmail(const QString &email)
{
    const QString normalised = email_rule::normalised(email);
    if (normalised.isEmpty())
        return QtFuture::makeReadyFuture(PlainResult { QStringLiteral("Please enter your email address"), false });
    return passwordResetImpl(normalised);
}

// Builds its own request and uses `send`, because the target is the identity service and not a
// backend path.
Async<PlainResult> AuthService::passwordResetImpl(QString email)
{
    JsonMap body = JsonMap::object();
    body["requestType"] = "PASSWORD_RESET";
    body["email"] = toJson(email);
    const HttpRequest request = jsonPost(identityUrl(auth_keys::identityAuthHost, auth_keys::defaultIdentityAuthHost,
                                             QStringLiteral("/v1/accounts:sendOobCode")),
        body, _timeouts.passwordReset);
    const QFuture<HttpResponse> pending = send(request);
    const HttpResponse response = co_await pending;
    if (!response.replied)
        co_return PlainResult { QStringLiteral("Could not connect to Firebase: ") + response.error, false };
    const std::optional<JsonMap> reply = parseJsonObject(response.body);
    // Comes before the status check, so even a 200 counts as a failure when its body is not a JSON
    // object.
    if (!reply)
        co_return PlainResult { QStringLiteral("Could not connect to Firebase: The reply could not be read (status ")
                + QString::number(response.status) + QStringLiteral(")"),
            false };
    if (response.status == 200)
        co_return PlainResult { QStringLiteral("Password reset link sent to ") + email
                + QStringLiteral(". Please check your inbox & spam folder."),
            true };

    // Settled in three steps: this general text, then the service's own text if it has any, then a
    // friendlier sentence for the known codes. An unknown code is shown as received.
    QString message = QStringLiteral("Failed to send password reset email");
    // Here `error` is an object with a `message` inside, not plain text as in backend replies, so
    // `errorText` does not fit.
    if (const JsonMap *error = readObject(*reply, "error")) {
        const QString text = readString(*error, "message");
        if (!text.isEmpty())
            message = text;
    }
    // Matched with `contains` because the service may extend a code: "TOO_MANY_ATTEMPTS_TRY_LATER"
    // still matches the third test.
    if (message.contains(QLatin1String("EMAIL_NOT_FOUND")))
        message = QStringLiteral("No account found with this email address. Please check your email or sign up.");
    else if (message.contains(QLatin1String("INVALID_EMAIL")))
        message = QStringLiteral("The email address is not valid.");
    else if (message.contains(QLatin1String("TOO_MANY_ATTEMPTS")))
        message = QStringLiteral("Too many attempts. Please try again after a few minutes.");
    co_return PlainResult { message, false };
}

} // namespace tarvello
