// The replay of a page recording into an export receiver: each record that matters for an
// export becomes one receiver call (lines, shapes, polygons, bitmaps, text with its colour, font
// and alignment, pen and brush selections); the records are then played into a small measuring
// context so that it holds the page's current objects whenever a call passes it on.
#pragma once

#include <exception>
#include "platform/export/ExportReceiver.h"

#include "platform/gdi/Metafile.h"
#include "platform/runtime/Value.h"

namespace kw {

// The enumeration step for one record: makes the record's receiver call and, unless the
// receiver's answer stops the page, plays the record into `dc`. Answers 1 to go on, 0 to stop.
// A runtime error raised while the record is handled goes to the error block that was in force,
// and the step answers 0; that block is in force again afterwards on every path.
int kwMFExportCallback(gdi::DC* dc, gdi::HandleTable& table, const gdi::MetaRecord& record,
                       int nHandles, xp::ExportReceiver& receiver);

// Replays a whole page: a measuring context like `printer` with a 100 x 100 bitmap, every record
// through the steps of kwMFExportCallback. True when the replay went through to the end; an
// error goes to the error block in force once the page's state is let go.
bool ReplayPage(const gdi::EnhMetaFile& page, const gdi::DC& printer, xp::ExportReceiver& receiver);

// Lets the host handle its waiting window messages when the replay's time budget is spent; asked
// after every record handed on (it reads the clock only now and then).
void PumpExportMessages();

// The runtime error that stands for a failure (an exception) of a receiver call.
rt::Value ReceiverFailure(const std::exception& failure);

// Hands a receiver's error to the error block in force, as a replay does with an error that
// stopped its page.
void ReportReceiverError(rt::Value error);

// The 8-bit text of a wide text record: through the symbol code page when the first character
// lies in U+F020..U+F0FF, else through the engine's code page (Windows-1252); characters the
// code page lacks are dropped.
std::string NarrowText(const std::u16string& text);

}  // namespace kw
