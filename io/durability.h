// How far a written file is pushed towards the disk before the write counts
// as done.
#pragma once

namespace zavrin::io {

enum class Durability {
  Flush,  // the data is handed to the system (it survives the program, not a power cut)
  Sync,   // also forced to disk (fsync), and the folder that names the file after it
};

}  // namespace zavrin::io
