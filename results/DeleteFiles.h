// Delete of the results: the files of the ticked top-level rows are
// removed from disk and their rows go; a file that stays keeps its row,
// with the reason as its status. A name that names no file counts as
// removed only where the object is known to be gone.
#pragma once

// Removes the ticked rows' files; returns how many rows went. The counts
// follow the rows that went.
unsigned DeleteTickedFiles();
