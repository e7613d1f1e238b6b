// The other process of the frame buffer's end-of-program tests: makes the process's frame buffer
// (transport/shared_memory_with_mutex.h), saves one picture, prints "saved", and ends as asked:
//   frame_buffer_child end    returns from main (the program's normal end)
//   frame_buffer_child die    ends at once without the program's end (as a crash leaves it)
// Exit codes: 0 done, 2 a bad argument, 3 the save failed.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "transport/shared_memory_with_mutex.h"

int main(int argc, char** argv) {
  if (argc != 2 || (std::strcmp(argv[1], "end") != 0 && std::strcmp(argv[1], "die") != 0)) return 2;
  const IPtr<ISharedMemoryWithMutex> frames = getGlobalSharedMemoryWithMutex();
  const std::string picture = "\xFF\xD8 picture \xFF\xD9";
  if (!frames->lock(5000)) return 3;
  const bool saved = frames->saveBuffer(picture.data(), int64_t(picture.size()));
  frames->unlock();
  if (!saved) return 3;
  std::printf("saved\n");
  std::fflush(stdout);
  if (std::strcmp(argv[1], "die") == 0) ::_exit(0);
  return 0;
}
