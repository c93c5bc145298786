// The client's memory holds the user's passcode, PINs and session keys while the protocol needs
// them: no core dump may write them to disk, and no other process of the user may attach to
// read them.
#pragma once

// Called first thing in main. False when the system refused (the program goes on all the same).
bool KeepMemoryPrivate();
