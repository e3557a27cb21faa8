// What the Google sign-in and Drive doubles keep: consents under way, codes, tokens and
// every account's application-data folder.
#pragma once

#include "fake_outside_services.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::test {

// A file as an application-data folder keeps it: its metadata (`file.content` left
// empty) and its content, shared with what holds it (for an upload, the request's record).
struct StoredDriveFile
{
    FakeOutsideServices::DriveFile file;
    std::shared_ptr<const void> owner;
    std::string_view content;
};

struct FakeOutsideServices::GoogleState
{
    using Clock = std::chrono::steady_clock;

    // A consent page shown, waiting for "Allow" or "Deny".
    struct Consent
    {
        std::string clientId;
        std::string redirectUri;
        std::string state;
        std::string scope;
        std::string challenge;
    };
    // A code handed out by "Allow", good for one exchange.
    struct Code
    {
        std::string clientId;
        std::string redirectUri;
        std::string scope;
        std::string challenge;
        std::string email;
    };
    struct AccessToken
    {
        std::string email;
        Clock::time_point expiresAt;
    };
    struct RefreshToken
    {
        std::string email;
        std::string scope;
    };

    std::string account = "owner@gmail.example";
    int tokenLifetimeSeconds = 3599;
    std::map<std::string, Consent> consents; // by request id
    std::map<std::string, Code> codes;
    std::map<std::string, AccessToken> accessTokens;
    std::map<std::string, RefreshToken> refreshTokens;
    std::map<std::string, std::vector<StoredDriveFile>> files; // by e-mail
    size_t stallAfterBytes = 0;
    int stallMs = 0;
    size_t paceBytes = 0;
    int paceGapMs = 0;
    int serial = 0;
};

} // namespace tarvello::test
