// A read-only view of one table file, which the field browser pages through and shows as text.
// Every operation selects the view's area for its duration and then the previous area again.
#pragma once

#include <string>

#include "platform/runtime/Value.h"

namespace kw {

class kwDBServer {
 public:
  // Opens file with driver, shared and read-only, in a new area under a fresh alias
  // (GetUniqueAlias). The open is not guarded: a failure raises the runtime's open error to the
  // active error handler; afterwards the view is closed (cAlias empty).
  kwDBServer(const std::string& file, const std::string& driver);
  kwDBServer(const kwDBServer&) = delete;
  kwDBServer& operator=(const kwDBServer&) = delete;

  // Closes the view's area; cAlias becomes empty. Nothing on a closed view.
  void Close();
  // TRUE on a closed view; otherwise the end-of-file state of the view's area.
  bool Eof() const;
  // One record on; FALSE on a closed view.
  bool Skip();
  // DbFieldInfo(code, FieldPos(field)); NIL on a closed view or an unknown field.
  rt::Value FieldInfo(int code, const std::string& field) const;
  // The field of the current record as display text: C and M the first 80 characters, N at the
  // field's length and decimals without leading blanks, D as YYYYMMDD, L as the runtime's T/F
  // text; other types, unknown fields and a closed view "".
  std::string FieldGetFormatted(const std::string& field) const;

  std::string cAlias;
};

}  // namespace kw
