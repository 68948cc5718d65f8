/*
 * log_ is built from paths_ and instanceLock_ from log_'s folder, so those members must stay
 * declared in that order.
 */
#include "core/AppContext.h"

AppContext::AppContext(Paths paths, SettingsStore& settings)
    : paths_(std::move(paths)), settings_(settings), log_(paths_.logFolder()), instanceLock_(log_.folder())
{
}
