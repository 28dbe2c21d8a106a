#pragma once

#include <string>

// What an unattended run leaves in the Application event log instead of the
// error box, with the box's title as the event's source.

// One error event with `message`, the text the error box would show.
// Whether it could be written does not change the run's outcome.
void reportFailureEvent(const std::string& message);

// One information event: the product is installed in `installFolder`, and
// the updater was not started because no one is signed in at this desktop.
void reportUpdaterNotStartedEvent(const std::string& installFolder);
