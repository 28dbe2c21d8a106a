#pragma once

// Limits the folders that Windows searches for DLLs loaded by name to the
// system folder, for the rest of the process. That covers the DLLs which
// system DLLs load on their own (the error box and COM load several), which
// a setup program run from a Downloads folder would otherwise take from
// beside itself. Where Windows lacks that limit, the current folder at least
// is taken out of the search.
void limitDllSearchToSystemFolder();
