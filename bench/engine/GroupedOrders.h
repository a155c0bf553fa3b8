// The grouped order list the whole-pipeline benchmarks run: its table and its report file,
// written the same way by the library benchmark and by the generator the command-line
// comparison script uses.
#pragma once

#include <filesystem>
#include <string>

namespace kwbench {

// Writes FOLDER/orders.dbf: `records` items, 52 to a customer, in customer order or shuffled
// from a fixed seed. Answers false when the table could not be written.
bool WriteOrders(const std::filesystem::path& folder, int records, bool shuffled);

// Writes the grouped report over FOLDER/orders.dbf (page header with title, date and the page
// number, "of M" when `pageCount`; a group on the customer with count and sum; six detail fields
// with pictures; a report total), sorted on customer and item when `sorted`. Answers the file's
// path, or "" when it could not be written.
std::string WriteGroupedReport(const std::filesystem::path& folder, bool pageCount, bool sorted);

}  // namespace kwbench
