// The start-up configuration hook of the application.
#pragma once

namespace tarvello {

class AppConfig
{
public:
    // The first configuration step of the application entry. It has nothing to set up
    // yet: it reads no settings, returns at once and cannot fail.
    static void init();
};

} // namespace tarvello
