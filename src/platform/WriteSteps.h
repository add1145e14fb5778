#pragma once
// The steps of a safe write, in the order the writer takes them: the new content is written to a
// temporary file and flushed to the disk, the temporary file is renamed over the target while the
// writer still holds it, and the rename is flushed. A test can make any one step fail, or act
// between two steps, to prove that the previous file survives; the program itself sets nothing.

namespace dravik {

enum class WriteStep { Write, Flush, Rename, FlushRename };

// Called before each step; returns the system's error code (errno, or a Windows error) that the
// step is to fail with, or 0 to let it run.
using WriteStepHook = int (*)(WriteStep step);

// nullptr: every step runs. Not for use while a save runs on another thread.
void setWriteStepHook(WriteStepHook hook);

// What the hook says of step (0 without a hook). For the writers of src/platform only.
int writeStepFault(WriteStep step);

}  // namespace dravik
