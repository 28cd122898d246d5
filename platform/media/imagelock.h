// One writer per image: a VORBIX that writes to an image or device holds an advisory
// lock on it for as long as it has it open, so a second one opens it read-only instead
// of interleaving its FAT and directory updates with the first one's.
#pragma once

enum { LOCK_TAKEN, LOCK_HELD, LOCK_NONE };

// Takes the write lock on an open image or device: LOCK_TAKEN; LOCK_HELD when another
// open of it holds the lock; LOCK_NONE when the file system keeps no such locks (the
// write goes ahead unguarded then, as before). Released when the descriptor is closed.
int image_lock(int fd);
