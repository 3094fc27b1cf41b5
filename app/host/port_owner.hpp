#pragma once
#include <functional>

// Who holds the page port when this start could not take it. The page's
// origin is the port, so handing the address to the browser while a stranger
// listens there would give that stranger the user's catalogue.
namespace lumo {
// Whether everything listening on the loopback page port belongs to this
// user's own page host. Gives its answer within half a second.
bool portHeldByOwnHost(unsigned short port);

// One look, by the platform's own means; the call above repeats it.
bool holderIsOwnHostNow(unsigned short port);

// The repeating itself: asks `look` until it says yes, at most the set number
// of times, the set pause apart.
bool recognisedWithinAttempts(const std::function<bool()>& look);

// Called once this process holds the port: lets later starts recognise it,
// where the check above needs this process's help.
void markRunningHost();

// Tells the user that another program holds the port and the page was not
// opened; returns at once.
void reportPortTaken();
}  // namespace lumo
