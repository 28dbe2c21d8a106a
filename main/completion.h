#pragma once

// After the inner installer has ended well: finds the install folder,
// writes the compatibility options file into it and starts the updater (see
// startUpdater); an unattended run starts no updater and says so in the
// event log. Ends the run through `fatal` when the folder cannot be found or
// the file cannot be written; a failed updater start is not reported.
void completeSetup();
