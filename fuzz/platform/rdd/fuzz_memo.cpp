// Feeds arbitrary bytes to the memo readers of each layout: the first byte picks the layout,
// the next four a block number; the rest is the memo file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzInput.h"
#include "platform/rdd/MemoFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  static std::string dir = fuzzinput::TempFolder("fuzzmemo");
  std::string path = dir + "/m.memo";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 5, 1, size - 5, f);
  std::fclose(f);
  const rdd::MemoKind kinds[] = {rdd::MemoKind::Dbt3, rdd::MemoKind::Dbt4, rdd::MemoKind::Fpt};
  rdd::MemoKind kind = kinds[data[0] % 3];
  uint32_t block =
      data[1] | (data[2] << 8) | (data[3] << 16) | (static_cast<uint32_t>(data[4]) << 24);
  std::unique_ptr<rdd::MemoFile> memo;
  if (!rdd::MemoFile::Open(path, kind, true, memo).ok()) return 0;
  std::string out;
  (void)memo->Read(block, out);
  (void)memo->Read(block % 64, out);
  return 0;
}
