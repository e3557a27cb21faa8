// The shop's staff list: kept on this computer first, mirrored to the maker's backend, and
// the e-mail codes that verify a staff address.
#pragma once

#include "core/models/team_member.h"
#include "core/net/async_task.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tarvello {

// What the staff service needs of the signed-in account; each is read afresh on every
// use. An empty function answers "none".
struct TeamAccount
{
    // The account the staff list belongs to (the uid, else the e-mail); empty when
    // signed out.
    std::function<QString()> accountId;
    std::function<QString()> email;
    std::function<QString()> businessName; // "My Store" when none
    // A current identity token, or nothing; never fails.
    std::function<QFuture<std::optional<QString>>()> idToken;
};

// Time-outs of the backend calls in milliseconds, each for the whole exchange.
struct TeamTimeouts
{
    int listMs = 5000;
    int changeMs = 6000;
    int codeMs = 10000;
};

// The answer of a code request or check: whether it succeeded and the sentence to show.
struct StaffCodeResult
{
    bool success = false;
    QString message;
};

// One instance per process (instance()), used from the UI thread.
//
// Every change is made to the list, written to the secure store and announced (changed())
// before the backend is told; the backend's answer only decides the operation's result
// (true: the backend answered 2xx). Loading reads the secure-store copy and then asks the
// backend for its list without waiting; a non-empty list replaces the local one unless a
// local change was made after it was asked for.
//
// A change the backend did not take is remembered by the member's id (next to the copy,
// under its key + "_pending") and sent again, as the member's current state or its
// removal, before the next load asks for the backend's list; while any stays unsent the
// backend's list does not replace the local one.
//
// The copy lives in the secure store under kStorageKey + "_" + the account id, so each
// account keeps its own staff. A copy without the suffix, or the lists earlier versions
// kept in the preferences, move to the first signed-in account that loads. Every backend
// call carries the account's identity token (the backend names the shop from it); with no
// account or token nothing is sent. PINs never reach the preferences or the log, and the
// copy holds only their salted hashes: a clear PIN read from an older copy or the backend
// is hashed before it is stored.
//
// Configuration value: "backend.base-url" (https, or loopback http where allowed); the
// calls go to "<base>/api/staff/…".
class TeamService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TeamService)

public:
    static inline const QString kStorageKey = QStringLiteral("darazaz_arad_oruvozu_d2");
    static inline const QString kOlderPreferenceKey = QStringLiteral("zidovuv_ared_ariveri_v1");

    static TeamService &instance();
    // Points instance() at the signed-in account (the composition root does this once);
    // until then it works signed out: nothing is stored under an account, nothing is sent.
    static void setAccountSource(TeamAccount account);

    // A service of its own (tests), on `account`.
    explicit TeamService(TeamAccount account, QObject *parent = nullptr);
    ~TeamService() override;

    void setTimeouts(const TeamTimeouts &timeouts) { _timeouts = timeouts; }

    // The list as it stands.
    QList<TeamMember> members() const { return _members; }
    // The list of the signed-in account, read from this PC's copy when not read yet
    // (no announcement, no request).
    QList<TeamMember> storedMembers();
    // The ids whose last change has not reached the backend yet, oldest first.
    QStringList unsentChanges() const { return _unsent; }

    // Reads the local copy into the list, announces it and, without waiting, sends the
    // changes still unsent and asks for the backend's list; returns the list. An unreadable copy gives an empty list,
    // no announcement and no request (the stored text stays as it is).
    QList<TeamMember> loadTeamMembers();

    // Replaces the member with the same id in place, or puts a new one first; stores and
    // announces, then posts it. True when the backend took it. A clear PIN in `member`
    // (typed in the form) is stored as its hash; the post carries the digits that once.
    // A member whose PIN is already a hash keeps it, and the post carries the hash, or
    // `typedPin` when given: the digits the hash was just made from (off the UI thread,
    // see hashPin), which the backend's peer expects once.
    QFuture<bool> saveMember(const TeamMember &member, const std::optional<QString> &typedPin = std::nullopt);
    // The stored form of a typed PIN, made on a worker thread (the slow hash would freeze
    // the form for a moment).
    static QFuture<QString> hashPin(const QString &typedPin);
    // Removes every member with `staffId`, stores and announces (also when none had it),
    // then tells the backend. True when the backend answered.
    QFuture<bool> deleteMember(const QString &staffId);
    // Flips the member's active flag, stores and announces, then tells the backend. An
    // unknown id changes, announces and sends nothing (false).
    QFuture<bool> toggleActive(const QString &staffId);

    // Asks the backend to mail a six-digit code to `staffEmail`. Never fails; a failure
    // comes back as success false with "Failed to send OTP: …" or the backend's message.
    QFuture<StaffCodeResult> sendVerificationOtp(const QString &staffEmail, const QString &staffName);
    // Asks the backend whether `otp` is the code mailed to `staffEmail`. Never fails.
    QFuture<StaffCodeResult> verifyOtp(const QString &otp, const QString &staffEmail);

    // The shop's name towards the backend: the e-mail with every character but A-Z, a-z,
    // 0-9 replaced by "_", or "store_default" without one.
    static QString storeIdFor(const QString &email);

public Q_SLOTS:
    // After a sign-in, sign-out or account switch: forgets the list of the account that
    // was signed in, drops replies still on their way and announces the empty list.
    void accountChanged();

Q_SIGNALS:
    // After every change of the list.
    void changed();

private:
    QString currentAccount() const;
    QString storageKey(const QString &account) const;
    // The local copy of `account`, moving older copies to it; nothing when unreadable.
    std::optional<QList<TeamMember>> readLocalCopy(const QString &account);
    QStringList readUnsent(const QString &account) const;
    // Records whether `staffId`'s last change still has to reach the backend; `account`
    // is the one the change was made for, whichever is signed in when the answer comes.
    void markUnsent(const QString &account, const QString &staffId, bool unsent);
    // Makes sure the list is the current account's before a change is made to it.
    void ensureLoaded();
    void store();
    void announceChange();

    // The authorisation header for one call, or nothing without an account or token.
    Async<std::optional<QByteArray>> bearer();
    Async<void> syncFromBackend(QString account, quint64 generation);
    // Sends the current state of every member whose change is unsent; true when none is
    // left unsent.
    Async<bool> resendUnsent(QString account);
    // How a change's answer bears on the member's unsent mark: a save or removal carries
    // the member's whole state, a switch only its active flag.
    enum class ChangeKind { WholeState, ActiveFlag };
    // Taken: a 2xx answer. Refused: an answer that sending again would not change (a 4xx
    // other than 401, 408 and 429). NotReached: everything else, to be sent again.
    enum class Delivery { Taken, Refused, NotReached };
    Async<Delivery> postChange(QString path, JsonMap body, QString staffId, ChangeKind kind);
    Async<bool> postChangeTaken(QString path, JsonMap body, QString staffId, ChangeKind kind);
    JsonMap saveBody(const TeamMember &member) const;
    JsonMap deleteBody(const QString &staffId) const;
    Async<StaffCodeResult> postCode(QString path, JsonMap body, bool verifying);

    TeamAccount _account;
    TeamTimeouts _timeouts;
    QNetworkAccessManager *_network;
    QList<TeamMember> _members;
    QStringList _unsent; // of the account the list was read for
    // The account the list was read for; nothing before the first load.
    std::optional<QString> _loadedFor;
    // Counts local changes and account switches; a list reply asked for before the
    // latest one is dropped.
    quint64 _generation = 0;
    // The key of a copy that could not be read; it is kept aside before it is replaced.
    QString _unreadableKey;
};

} // namespace tarvello
