// The texts a page recording draws, read back from its text records in drawing order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/Metafile.h"

namespace kw::e2e {

struct RecordedText {
  std::string text;
  std::uint32_t x = 0, y = 0;  // the record's reference point
};

inline std::vector<RecordedText> RecordedTexts(const gdi::EnhMetaFile* page) {
  std::vector<RecordedText> out;
  if (!page) return out;
  for (size_t i = 0; i < page->recordCount(); ++i) {
    const gdi::MetaRecord r = page->record(i);
    if (r.type() != gdi::EMR_EXTTEXTOUTW && r.type() != gdi::EMR_EXTTEXTOUTA) continue;
    const bool wide = r.type() == gdi::EMR_EXTTEXTOUTW;
    RecordedText t;
    for (uint32_t k = 0; k < r.u32(44); ++k)
      t.text += wide ? char(r.i16(r.u32(48) + 2 * k)) : char(r.data()[r.u32(48) + k]);
    t.x = r.u32(36);
    t.y = r.u32(40);
    out.push_back(std::move(t));
  }
  return out;
}

// The texts alone.
inline std::vector<std::string> RecordedTextsOnly(const gdi::EnhMetaFile* page) {
  std::vector<std::string> out;
  for (RecordedText& t : RecordedTexts(page)) out.push_back(std::move(t.text));
  return out;
}

}  // namespace kw::e2e
