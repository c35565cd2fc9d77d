#pragma once

// The disk under a rehearsal device's store: an SQLite VFS over the
// platform's own that can fail every write for a while (a store made
// unwritable), and that can keep every write it was not told to sync in the
// process's memory, as a disk's cache does, so that SIGKILL of the process is
// a power cut: what was not synced is gone. SQLite's own crash tests work the
// same way.

namespace velto::rehearsal {

enum class DiskMode {
  Plain,     // writes go to the file at once: SIGKILL is a crash of the program
  PowerCut,  // unsynced writes stay in memory: SIGKILL is a power cut
};

// Becomes the default VFS of the process, before any database is opened.
// `weakSync`: every connection runs with synchronous=NORMAL whatever it asks
// for, so a commit in WAL mode is not synced: the store a careless build
// would have, for showing that the rehearsal notices.
void installDisk(DiskMode mode, bool weakSync);

// While failing, every open, write, sync, truncate and delete fails with an
// I/O error. Callable from any thread.
void setDiskFailing(bool failing);

}  // namespace velto::rehearsal
