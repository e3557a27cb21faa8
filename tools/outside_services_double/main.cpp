// outside_services_double: the maker's backend (with its AI bill gateway and its backup
// vault), the hosted identity service, the postal PIN-code lookup, Gemini's
// generateContent and Google's sign-in with Drive's application-data folder, as one
// loopback server for trying the application out.
//
//   outside_services_double [--port N] [--pincodes FILE]
//
// Prints its base address on the first line of standard output, then runs until it is
// stopped. The postal lookup answers from the all-India PIN-code directory in the
// checkout (data/pincode_directory.tsv.gz), or from FILE. Accounts and the vault's backups (one per account) live in
// memory, and so do the staff lists (one per account); the one-time codes it "mails", staff codes too, are
// printed on standard error. Point the application at it with the environment variables TARVELLO_BACKEND_BASE_URL,
// TARVELLO_IDENTITY_AUTH_HOST, TARVELLO_IDENTITY_TOKEN_HOST, TARVELLO_PINCODE_BASE_URL, TARVELLO_GEMINI_BASE_URL (all
// the printed address), TARVELLO_NETWORK_ALLOW_LOOPBACK_HTTP=true and
// TARVELLO_IDENTITY_API_KEY (printed on the second line); Google Drive with
// TARVELLO_GOOGLE_OAUTH_CLIENT_ID and TARVELLO_GOOGLE_OAUTH_CLIENT_SECRET (the third and
// fourth lines), TARVELLO_GOOGLE_OAUTH_AUTH_URL and TARVELLO_GOOGLE_OAUTH_TOKEN_URL (the
// fifth and sixth) and TARVELLO_GOOGLE_DRIVE_BASE_URL (the address) —
// scripts/run-with-double.sh does this. The consent page signs in "owner@gmail.example".
#include "fake_outside_services.h"
#include "pincode_directory.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

} // namespace

int main(int argc, char **argv)
{
    int port = 0;
    std::string pincodes = TARVELLO_PINCODE_DIRECTORY;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--pincodes") == 0 && i + 1 < argc) {
            pincodes = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--port N] [--pincodes FILE]\n", argv[0]);
            return 2;
        }
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    try {
        auto directory = std::make_shared<const tarvello::test::PincodeDirectory>(
            tarvello::test::PincodeDirectory::load(pincodes));
        tarvello::test::FakeOutsideServices services(port);
        services.setPincodeDirectory(directory);
        std::fprintf(stderr, "outside_services_double: %zu post offices of %zu PIN codes loaded\n",
            directory->officeCount(), directory->pincodeCount());
        using Services = tarvello::test::FakeOutsideServices;
        const std::string base = services.baseUrl();
        std::printf("%s\n%s\n%s\n%s\n%s\n%s\n", base.c_str(), Services::apiKey, Services::googleClientId,
            Services::googleClientSecret, (base + Services::googleAuthPath).c_str(),
            (base + Services::googleTokenPath).c_str());
        std::fflush(stdout);
        while (!stopRequested)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "outside_services_double: %s\n", error.what());
        return 1;
    }
    return 0;
}
