// A record callback for hosts that play page metafiles record by record: it erases the temporary
// files that marker comments name, stacks bitmap strips one below the other, and plays every
// record.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/DC.h"
#include "platform/gdi/Metafile.h"

namespace kw {

// First word of the data of a temporary-file marker comment.
inline constexpr std::uint32_t kTempFileMarker = 999999;

// Registers a temporary file for a marker comment; answers the nonzero number the comment's
// second data word carries. The callback erases the file when it meets the marker; numbers that
// were never handed out (or were used up) erase nothing.
std::uint32_t RegisterMarkedTempFile(const std::string& path);

// The y at which the next bitmap strip played through the callback is placed: the sum of the
// heights of every strip before it in the metafile being enumerated (each enumeration starts
// again at 0 with its metafile's header record).
std::int32_t MarkedStripTotal();

// The enumeration callback (dc may be null: nothing is played). Answers 1 so that the
// enumeration goes on; `user` is not used.
int kwEnumMetaFile(gdi::DC* dc, gdi::HandleTable& table, const gdi::MetaRecord& record,
                   int nHandles, std::intptr_t user);

}  // namespace kw
