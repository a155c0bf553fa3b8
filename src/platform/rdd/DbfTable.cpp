/*
 * Reads and writes a DBF table through one record buffer. Open checks the header and builds the
 * columns, Load copies a record into record_, and Value and Put convert between its bytes and
 * runtime values. Put only marks the record dirty; the next Load, Append, StoreRecord or Flush
 * passes it on. Bytes come from appended_ for records not yet in the file, and otherwise from
 * window_ or blocks_. Tables of this process on the same file find each other through Share, so a
 * write by one also corrects the copies held by its peers.
 */
#include "platform/rdd/DbfTable.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/rdd/FileNames.h"
#include "platform/rdd/detail/FileIo.h"

namespace rdd {

namespace {

using detail::ReadAt;
using detail::WriteAt;

// What a scan reads at once: with records of 100 bytes, 262144 / 100 gives windows of 2621
// records.
constexpr size_t kWindowBytes = 256 * 1024;
// What a read of one record out of the file's order takes in (at least the record itself), when
// the table is too large for the block cache.
constexpr size_t kJumpBytes = 256;
// Tables up to this size keep every block that reads out of the file's order take in, so that
// walking an index or seeking reads each part of the file once.
constexpr uint64_t kCacheBytes = 64 * 1024 * 1024;
// Size of one cached block, rounded down to whole records in perBlock_: 40 records of 100 bytes,
// or a single one when a record is longer than this.
constexpr size_t kBlockBytes = 4096;
// Appended records an exclusive open gathers before writing them.
constexpr size_t kAppendBytes = 256 * 1024;

// Bytes are combined one by one, so p needs no alignment and the result does not depend on the
// machine's byte order.
uint16_t GetLE16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// The top byte is widened to unsigned before its shift; as an int, a byte of 0x80 or more would
// reach the sign bit.
uint32_t GetLE32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int64_t GetLE64(const unsigned char* p) {
  // Starts at the highest byte, so that each round pushes the earlier ones up by eight bits.
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<int64_t>(v);
}
void PutLE16(unsigned char* p, uint16_t v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
}
void PutLE32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF;
}
void PutLE64(unsigned char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = (v >> (8 * i)) & 0xFF;
}

// These versions read column flags from the descriptor and treat a 'B' column as an 8-byte double
// instead of a memo pointer.
bool IsVisualFoxPro(uint8_t version) {
  return version >= 0x30 && version <= 0x32;
}

bool SupportedVersion(uint8_t v) {
  switch (v) {
    case 0x03:  // dBase III / Clipper / FoxPro without memo
    case 0x83:  // dBase III with DBT
    case 0x8B:  // dBase IV with DBT
    case 0x8E:  // dBase IV with SQL table
    case 0x43:
    case 0x63:
    case 0xCB:  // dBase IV SQL variants
    case 0xF5:  // FoxPro 2 with FPT
    case 0xFB:  // FoxBASE
    case 0x30:
    case 0x31:
    case 0x32:  // Visual FoxPro
      return true;
    default:
      return false;
  }
}

// Eight bytes of text as one word, the first byte lowest, so that eight bytes are tested at once.
constexpr uint64_t kOnes = 0x0101010101010101ull;
// 0x80 in each byte: the bit in which the tests below leave their marks.
constexpr uint64_t kTops = kOnes * 0x80;

// Needs eight readable bytes at p. The copy allows any alignment; that the first byte lands lowest
// holds on little-endian machines.
uint64_t Word(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
// The top bit of each byte of w that is no digit. Each byte is tested on its own (nothing carries
// from one byte into the next), so the marks hold for every byte.
uint64_t OtherThanDigits(uint64_t w) {
  // With the top bits cleared, a byte is at most 0x7F, and adding 0x50 or 0x46 stays below 0x100.
  // '5' (0x35) gives 0x85 and 0x7B: at least '0' and not above '9'. '/' (0x2F) gives 0x7F in the
  // first sum and so fails.
  const uint64_t low = w & ~kTops;
  const uint64_t atLeast0 = low + kOnes * (0x80 - '0');
  const uint64_t above9 = low + kOnes * (0x80 - '9' - 1);
  // The ~w term rejects bytes from 0x80 up, whose low seven bits may look like a digit: 0xB5 would
  // otherwise pass as '5'.
  return ~(atLeast0 & ~above9 & ~w) & kTops;
}
// The top bit of each byte of w that is neither a space nor NUL.
uint64_t OtherThanBlanks(uint64_t w) {
  // Masking with 0x5F turns both space and NUL into 0, and adding 0x7F sets the top bit for
  // whatever is left: 'A' (0x41) becomes 0xC0. Or-ing w back in marks the bytes from 0x80 up,
  // whose top bit the mask removed.
  return (((w & kOnes * 0x5F) + kOnes * 0x7F) | w) & kTops;
}
// The value of the digits in the top n bytes of w (n 1..8, the bytes below them any).
uint64_t TopDigits(uint64_t w, int n) {
  // n must not be 0, since a shift by 64 bits is undefined. The bytes below the digits become '0';
  // they stand first in the text, so they act as leading zeros.
  const uint64_t keep = ~uint64_t{0} << (8 * (8 - n));
  uint64_t v = ((w & keep) | (kOnes * '0' & ~keep)) - kOnes * '0';
  // Joins neighbours into pairs: for "12345678", bytes 0, 2, 4 and 6 now hold 12, 34, 56 and 78.
  // No pair exceeds 99, so nothing carries.
  v = v * 10 + (v >> 8);
  // Both products gather their result in the upper 32 bits: 12 * 1000000 + 56 * 100 from the
  // first, 34 * 10000 + 78 from the second, together 12345678.
  return (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
          (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
         32;
}

// A number as this layer and dBase write it: right-aligned in a column of 8 to 18 characters,
// blanks, an optional sign, digits and, with decimals, the point and exactly that many digits
// (at most 8). Answers false for any other text, which ParseNumber reads.
inline bool ParseAlignedNumber(std::string_view s, int decimals, double& out) {
  // Works on whole words instead of characters. Take "    -12.50" with 2 decimals: the point is at
  // 7, the fraction is 50, the digits before the point give 12, the sign is at 4, and 1250 / 100
  // yields -12.5.
  const size_t length = s.size();
  // Eight characters are the least that Word can read without leaving the column. The last test
  // keeps the computation of whole from going below zero.
  if (length < 8 || length > 18 || decimals < 0 || decimals > 8 ||
      static_cast<size_t>(decimals) >= length)
    return false;
  const char* p = s.data();
  uint64_t fraction = 0;
  size_t whole = length;  // the characters before the point
  if (decimals > 0) {
    whole = length - static_cast<size_t>(decimals) - 1;
    if (p[whole] != '.') return false;
    // The last eight characters cover the fraction, as there are at most 8 decimals; the shift
    // below drops the marks of the characters before it.
    const uint64_t tail = Word(p + length - 8);
    if (OtherThanDigits(tail) >> (8 * (8 - decimals))) return false;
    fraction = TopDigits(tail, decimals);
  }
  // The digits that end the whole part, counted back from the point.
  const uint64_t last = whole >= 8  ? Word(p + whole - 8)
                        : whole > 0 ? Word(p) << (8 * (8 - whole))
                                    : 0;
  // The highest mark is the non-digit nearest to the point, so the zero bits above it, divided by
  // 8, count the digits. In "    -12" the '-' has two digits above it: 16 / 8 = 2.
  const uint64_t others = OtherThanDigits(last);
  const size_t digits = others ? static_cast<size_t>(std::countl_zero(others)) / 8 : 8;
  if (digits > whole) return false;  // cannot be (the bytes shifted in are no digits)
  // Eight digits with more characters before them may be part of a longer number, which this word
  // cannot show, so ParseNumber takes over.
  if (digits == 8 && whole > 8) return false;
  // TopDigits must not be called with 0. A part without digits counts as zero, as in a blank
  // column without decimals.
  const uint64_t integer = digits > 0 ? TopDigits(last, static_cast<int>(digits)) : 0;
  size_t start = whole - digits;
  bool neg = false;
  if (start > 0 && (p[start - 1] == '-' || p[start - 1] == '+')) neg = p[--start] == '-';
  // Everything before the sign or the digits must be blank.
  if (start > 16) return false;
  // Two words that may overlap cover 9 to 16 characters, one from the start and one ending right
  // before the sign or digits.
  if (start > 8) {
    if (OtherThanBlanks(Word(p)) || OtherThanBlanks(Word(p + start - 8))) return false;
  } else if (start > 0) {
    // The shift removes the marks of the characters from start on, which are not expected to be
    // blank.
    if (OtherThanBlanks(Word(p)) << (8 * (8 - start))) return false;
  }
  static const uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  static const double kDivisor[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  // Both parts are joined as an integer and divided once, just as ParseNumber does it, so the two
  // ways give the same double for the same text.
  double v = static_cast<double>(integer * kScale[decimals] + fraction);
  if (decimals > 0) v /= kDivisor[decimals];
  out = neg ? -v : v;
  return true;
}

// Reads a number as dBase stores it: blanks, an optional sign, digits, an optional point and
// decimals. Anything else ends the number (as the runtime's Val does).
double ParseNumber(std::string_view s) {
  // The slower reader for text that ParseAlignedNumber turns down, and for strings given to Put.
  // Text without digits gives 0, and what follows the number is ignored.
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end && (*p == ' ' || *p == '\0')) ++p;
  bool neg = false;
  if (p < end && (*p == '-' || *p == '+')) neg = *p++ == '-';
  uint64_t mant = 0;
  int digits = 0;  // significant digits kept in mant
  int scale = 0;   // power of ten to divide by (negative: multiply)
  // At most 18 digits stay below 10^18, which fits 64 bits. Longer text takes the other branch,
  // which has to count.
  if (s.size() <= 18) {
    // Too short to hold more digits than mant keeps: nothing to count.
    for (; p < end && static_cast<unsigned>(*p - '0') < 10; ++p)
      mant = mant * 10 + static_cast<unsigned>(*p - '0');
    if (p < end && *p == '.')
      for (++p; p < end && static_cast<unsigned>(*p - '0') < 10; ++p, ++scale)
        mant = mant * 10 + static_cast<unsigned>(*p - '0');
  } else {
    for (; p < end && static_cast<unsigned>(*p - '0') < 10; ++p) {
      // Leading zeros leave mant at 0 and do not use up any of the 18 places.
      if (digits < 18) {
        mant = mant * 10 + static_cast<unsigned>(*p - '0');
        digits += mant != 0;
      } else {
        // A whole number of 20 digits keeps its first 18 and ends with scale -2, so the result is
        // multiplied by 100.
        --scale;  // digits beyond what int64 keeps still count as magnitude
      }
    }
    if (p < end && *p == '.') {
      for (++p; p < end && static_cast<unsigned>(*p - '0') < 10; ++p) {
        // Decimals beyond the 18 kept digits are dropped without touching scale, as they add no
        // magnitude.
        if (digits < 18) {
          mant = mant * 10 + static_cast<unsigned>(*p - '0');
          digits += mant != 0;
          ++scale;
        }
      }
    }
  }
  // The table serves divisions up to 10^19; longer fractions, such as those with many leading
  // zeros, go through std::pow.
  static const double kPow10[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
  double v = static_cast<double>(mant);
  if (scale > 0)
    v = scale < 20 ? v / kPow10[scale] : v / std::pow(10.0, scale);
  else if (scale < 0)
    v = v * std::pow(10.0, -scale);
  return neg ? -v : v;
}

}  // namespace

rt::Value DbfTable::DateValue(const char* p) {
  // One byte that is no digit is enough for the empty date, so a blank column reads as empty.
  // Eight bytes must be readable at p.
  if (OtherThanDigits(Word(p))) return rt::Value(rt::Date{});
  const int y = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
  const int m = (p[4] - '0') * 10 + (p[5] - '0');
  const int d = (p[6] - '0') * 10 + (p[7] - '0');
  return rt::Value(rt::Date::FromYmd(y, m, d));
}

// Tries the fast path first and falls back on ParseNumber, so every text gives some number and a
// damaged column causes no error.
double DbfTable::ParseColumnNumber(const DbfField& f, const char* p) {
  const std::string_view text(p, f.length);
  double v;
  if (!ParseAlignedNumber(text, f.decimals, v)) v = ParseNumber(text);
  return v;
}

rt::Value DbfTable::NumberValue(const DbfField& f, const char* p) {
  // The column's length and decimals go along with the value, so that the number keeps the shape
  // it has in the table.
  return rt::Value::FromFloat(ParseColumnNumber(f, p), f.length, f.decimals);
}

// Keeps the column's text next to its parsed value. m.text must have room for f.length bytes.
void DbfTable::Remember(NumberMemo& m, const DbfField& f, const char* p) {
  m.value = ParseColumnNumber(f, p);
  std::memcpy(m.text, p, f.length);
  m.valid = true;
}

namespace {

bool ValidName(const std::string& name) {
  // A descriptor has 11 bytes for the name; ten characters leave one for the closing NUL.
  if (name.empty() || name.size() > 10) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // A digit is accepted anywhere but in the first place.
    bool ok = std::isalpha(c) || c == '_' || (i > 0 && std::isdigit(c));
    if (!ok) return false;
  }
  return true;
}

std::string Upper(std::string s) {
  // The cast to unsigned char matters: std::toupper is undefined for negative values, which a
  // plain char above 0x7F can have.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Text of a value for a character column: strings as they are, others as the runtime shows them
// in a plain conversion (numbers without padding, dates as YYYYMMDD, logicals as T/F).
bool ValueAsText(const rt::Value& v, std::string& out) {
  char buf[64];
  switch (v.type()) {
    case rt::Type::String:
      out = v.AsString();
      return true;
    case rt::Type::Nil:
      out.clear();
      return true;
    case rt::Type::Long:
      out = std::to_string(v.AsLong());
      return true;
    case rt::Type::Float: {
      const rt::Float* f = v.FloatPtr();
      // A negative count of decimals means that none is set; two are shown then.
      int dec = f->decimals >= 0 ? f->decimals : 2;
      std::snprintf(buf, sizeof buf, "%.*f", dec, f->value);
      out = buf;
      return true;
    }
    case rt::Type::Date: {
      int y, m, d;
      v.AsDate().ToYmd(y, m, d);
      if (v.AsDate().IsEmpty()) {
        // Exactly eight blanks, since the 'D' case of Put copies eight bytes from this text.
        out = "        ";
      } else {
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
        out = buf;
      }
      return true;
    }
    case rt::Type::Logical:
      out = v.AsLogical() ? "T" : "F";
      return true;
    // Other types have no text form; Put turns this answer into a type error.
    default:
      return false;
  }
}

// Eight blanks, or the YYYYMMDD text of a real date.
bool IsDtosText(const std::string& s) {
  if (s == "        ") return true;
  if (s.size() != 8) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  // All characters are known to be digits here, so std::stoi cannot throw. Text that FromYmd turns
  // into the empty date is refused.
  return !rt::Date::FromYmd(std::stoi(s.substr(0, 4)), std::stoi(s.substr(4, 2)),
                            std::stoi(s.substr(6, 2)))
              .IsEmpty();
}

}  // namespace

// The tables of this process that have one file open, recognised by device and inode, so different
// paths to the same file still meet. The first table to register creates it and the last to leave
// deletes it. The list of all shares is guarded by the mutex.
struct DbfTable::Share {
  uint64_t device = 0;
  uint64_t inode = 0;
  std::vector<DbfTable*> tables;

  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<Share*>& All() {
    static std::vector<Share*> all;
    return all;
  }
};

DbfTable::~DbfTable() {
  // Flush comes before the close because it needs the descriptor, and before Unregister because a
  // written record must still reach the peers. A destructor can't report failure: callers who need
  // to know call Flush themselves.
  if (fd_ >= 0) {
    (void)Flush();
    ::close(fd_);
  }
  Unregister();
}

// Joins the share of a file that is already open, or starts a new one with this table as its only
// member.
void DbfTable::Register(uint64_t device, uint64_t inode) {
  std::lock_guard<std::mutex> lock(Share::Mutex());
  for (Share* s : Share::All()) {
    if (s->device == device && s->inode == inode) {
      s->tables.push_back(this);
      share_ = s;
      return;
    }
  }
  auto* s = new Share{device, inode, {this}};
  Share::All().push_back(s);
  share_ = s;
}

// Does nothing for a table that never registered, which is the case when opening the file failed.
void DbfTable::Unregister() {
  if (!share_) return;
  std::lock_guard<std::mutex> lock(Share::Mutex());
  auto& tables = share_->tables;
  tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
  // The share leaves the global list before it is deleted, so that Register cannot find a dangling
  // pointer.
  if (tables.empty()) {
    auto& all = Share::All();
    all.erase(std::remove(all.begin(), all.end(), share_), all.end());
    delete share_;
  }
  share_ = nullptr;
}

// Tables are used from one thread each; tables on one file from the same thread.
std::vector<DbfTable*> DbfTable::Peers() const {
  // The first test reads the list without the mutex and relies on the thread rule above. It spares
  // a table that is alone on its file the lock and the copy.
  if (!share_ || share_->tables.size() < 2) return {};
  std::lock_guard<std::mutex> lock(Share::Mutex());
  std::vector<DbfTable*> peers;
  for (DbfTable* t : share_->tables)
    if (t != this) peers.push_back(t);
  return peers;
}

// Ignores case and trailing blanks. With duplicate names the first column wins; -1 means there is
// none.
int DbfTable::FieldIndex(std::string_view name) const {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  for (size_t i = 0; i < fields_.size(); ++i) {
    const std::string& f = fields_[i].name;
    if (f.size() != name.size()) continue;
    bool eq = true;
    for (size_t k = 0; k < f.size() && eq; ++k)
      eq = std::toupper(static_cast<unsigned char>(f[k])) ==
           std::toupper(static_cast<unsigned char>(name[k]));
    if (eq) return static_cast<int>(i);
  }
  return -1;
}

Status DbfTable::Open(const std::string& path, const OpenOptions& options,
                      std::unique_ptr<DbfTable>& out) {
  // The caller's pointer is empty unless everything succeeds. On each early return t is destroyed,
  // which closes the file and leaves the share.
  out.reset();
  std::unique_ptr<DbfTable> t(new DbfTable());
  t->path_ = path;
  t->readOnly_ = options.readOnly;
  t->shared_ = options.shared;
  t->fd_ = ::open(path.c_str(), (options.readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (t->fd_ < 0) return Status::Fail("open", path, std::strerror(errno), errno);
  // Shared opens take no lock at all, so other programs keep writing the file. Exclusive opens
  // take an advisory lock that keeps our own processes (and cooperating tools) out.
  if (!options.shared && ::flock(t->fd_, LOCK_EX | LOCK_NB) != 0)
    return Status::Fail("open", path, "the file is in use", errno);

  struct stat st;
  if (::fstat(t->fd_, &st) != 0) return Status::Fail("open", path, std::strerror(errno), errno);
  // Registering comes before the header is read, because Peers needs the share to find tables with
  // records still in memory.
  t->Register(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
  // Records another table of this process appended and still holds go to the file first.
  bool grew = false;
  for (DbfTable* peer : t->Peers()) {
    // Noted before WriteAppended empties the buffer. Once a peer has written, the size in st is
    // out of date and is fetched again below.
    grew = grew || !peer->appended_.empty();
    (void)peer->WriteAppended();
  }
  if (grew && ::fstat(t->fd_, &st) != 0)
    return Status::Fail("open", path, std::strerror(errno), errno);
  uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  // The smallest header has 32 fixed bytes and the one-byte terminator.
  if (fileSize < 32 + 1) return t->Fail("open", "not a DBF table (file too short)");
  unsigned char head[32];
  if (::pread(t->fd_, head, 32, 0) != 32) return t->Fail("open", "cannot read the header");
  uint16_t headerLength = GetLE16(head + 8);
  // Bounded by the file's size, so the full read of the header below can be expected to succeed.
  if (headerLength < 33 || headerLength > fileSize)
    return t->Fail("open", "damaged header (header length " + std::to_string(headerLength) + ")");
  std::vector<unsigned char> header(headerLength);
  if (::pread(t->fd_, header.data(), headerLength, 0) != static_cast<ssize_t>(headerLength))
    return t->Fail("open", "cannot read the header");
  if (Status s = t->ParseHeader(header, fileSize); !s) return s;
  // One entry per visible column, so both vectors are indexed like fields_.
  t->texts_.resize(t->fields_.size());
  t->numbers_.resize(t->fields_.size());

  bool hasMemo = false;
  for (const DbfField& f : t->fields_) hasMemo = hasMemo || f.IsMemo();
  if (hasMemo) {
    // The version byte decides the memo format and with it the file extension; dBase III is
    // assumed when nothing else matches.
    MemoKind kind = MemoKind::Dbt3;
    uint8_t v = t->version_;
    if (v == 0x8B || v == 0x8E || v == 0xCB) kind = MemoKind::Dbt4;
    if (v == 0xF5 || v == 0xFB || IsVisualFoxPro(v)) kind = MemoKind::Fpt;
    std::string memoPath = ResolveFileName(ReplaceExtension(path, MemoFile::Extension(kind)));
    if (v == 0x03 && !FileExists(memoPath)) {
      // Some writers leave the memo bit out of the version byte: take whichever file is there.
      std::string fpt = ResolveFileName(ReplaceExtension(path, ".FPT"));
      if (FileExists(fpt)) kind = MemoKind::Fpt, memoPath = fpt;
    }
    if (!FileExists(memoPath)) return t->Fail("open", "its memo file " + memoPath + " is missing");
    if (Status s = MemoFile::Open(memoPath, kind, options.readOnly, t->memo_); !s) return s;
  }
  // Nothing is buffered yet, so both counts agree. From here on recCount_ - diskCount_ is the
  // number of records in appended_.
  t->diskCount_ = t->recCount_;
  t->perBlock_ = static_cast<uint32_t>(std::max<size_t>(1, kBlockBytes / t->recordLength_));
  // Reads nothing and leaves the table on the ghost record; callers must Load a record before they
  // can Put.
  t->Load(0).ok();
  out = std::move(t);
  return Status::Ok();
}

// Fills the columns, offsets and counts from the header bytes. The checks guarantee that each
// column lies inside the record, which lets the reading and writing code go without bounds tests.
Status DbfTable::ParseHeader(const std::vector<unsigned char>& h, uint64_t fileSize) {
  version_ = h[0];
  if (!SupportedVersion(version_)) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", version_);
    return Fail("open", std::string("unsupported table version ") + buf);
  }
  recCount_ = GetLE32(h.data() + 4);
  headerLength_ = GetLE16(h.data() + 8);
  recordLength_ = GetLE16(h.data() + 10);
  tableFlags_ = h[28];
  codePage_ = h[29];
  dosPage_ = DosCodePage::FromMark(codePage_);
  // One byte for the deletion flag and at least one for a column.
  if (recordLength_ < 2) return Fail("open", "damaged header (record length out of range)");

  uint32_t offset = 1;
  int nullBits = 0;
  size_t pos = 32;
  bool terminated = false;
  std::vector<DbfField> all;
  for (; pos + 1 <= h.size(); pos += 32) {
    if (h[pos] == 0x0D) {
      terminated = true;
      break;
    }
    // A descriptor cut off by the end of the header ends the list; the columns before it are kept.
    if (pos + 32 > h.size()) break;
    const unsigned char* d = h.data() + pos;
    DbfField f;
    size_t nameLen = 0;
    while (nameLen < 11 && d[nameLen] != 0) ++nameLen;
    f.name = Upper(std::string(reinterpret_cast<const char*>(d), nameLen));
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    f.type = static_cast<char>(std::toupper(d[11]));
    f.length = d[16];
    f.decimals = d[17];
    f.flags = IsVisualFoxPro(version_) ? d[18] : 0;
    if (f.type == 'C' && !IsVisualFoxPro(version_)) {
      // Clipper keeps the high byte of long character columns in the decimals byte.
      f.length = static_cast<uint16_t>(d[16] | (d[17] << 8));
      f.decimals = 0;
    }
    if (f.length == 0) return Fail("open", "damaged header (column " + f.name + " has length 0)");
    struct Fixed {
      char type;
      uint16_t length;
    };
    // These types are read and written with a fixed number of bytes whatever f.length says, so a
    // shorter column would spill into its neighbours.
    static const Fixed kFixed[] = {{'D', 8}, {'L', 1}, {'I', 4}, {'Y', 8}, {'T', 8}};
    for (const Fixed& k : kFixed)
      if (f.type == k.type && f.length != k.length)
        return Fail("open", "damaged header (column " + f.name + " has a wrong length)");
    if (f.type == 'B') {
      if (IsVisualFoxPro(version_)) {
        if (f.length != 8)
          return Fail("open", "damaged header (column " + f.name + " has a wrong length)");
      } else {
        f.binaryMemo = true;
      }
    }
    // A memo pointer is either ten characters of text or four binary bytes; MemoBlock and PutMemo
    // know no other form.
    if ((f.type == 'M' || f.type == 'G' || f.type == 'P') && f.length != 10 && f.length != 4)
      return Fail("open", "damaged header (memo column " + f.name + " has a wrong length)");
    if (f.binaryMemo && f.length != 10 && f.length != 4)
      return Fail("open", "damaged header (memo column " + f.name + " has a wrong length)");
    // Offsets are summed from the lengths and not read from the descriptor: columns of 10 and 5
    // bytes start at 1 and 11 and end at 16.
    f.offset = offset;
    offset += f.length;
    if (offset > recordLength_)
      return Fail("open", "damaged header (columns exceed the record length)");
    // Bits are handed out in column order, the null bit before the length bit: a nullable V column
    // that comes first gets bits 0 and 1. Hidden columns take part as well, so the numbering runs
    // before they are filtered out.
    if (f.flags & 0x02) f.nullBit = nullBits++;
    if (f.type == 'V' || f.type == 'Q') f.varBit = nullBits++;
    all.push_back(std::move(f));
  }
  if (!terminated && pos + 1 > h.size() && all.empty())
    return Fail("open", "damaged header (no columns)");
  if (all.empty()) return Fail("open", "damaged header (no columns)");

  for (DbfField& f : all) {
    if (f.type == '0' || (f.flags & 0x01)) {
      // Holds the byte offset in the record, not a column index, since the system column is not
      // added to fields_.
      if (f.name == "_NULLFLAGS") nullFlagsField_ = static_cast<int>(f.offset);
      continue;  // system columns stay hidden
    }
    if (nullFlagsField_ < 0 && (f.nullBit >= 0 || f.varBit >= 0)) {
      // bits are resolved below once the system column is known
    }
    fields_.push_back(f);
  }
  // Without the flags column there is nowhere to look the bits up, so they are all cleared and no
  // column reads as null.
  if (nullFlagsField_ < 0)
    for (DbfField& f : fields_) f.nullBit = f.varBit = -1;
  else {
    // The _NullFlags column must hold every bit handed out.
    for (const DbfField& f : all)
      if (f.offset == static_cast<uint32_t>(nullFlagsField_) &&
          static_cast<int>(f.length) * 8 < nullBits)
        return Fail("open", "damaged header (null flags column too short)");
  }
  if (fields_.empty()) return Fail("open", "damaged header (no columns)");

  // Computed in 64 bits. With a header of 97 bytes, 10 records of 20 need 297; a file of 250 holds
  // (250 - 97) / 20 = 7 whole ones.
  uint64_t need = headerLength_ + static_cast<uint64_t>(recCount_) * recordLength_;
  if (need > fileSize) {
    uint64_t whole = (fileSize - headerLength_) / recordLength_;
    const std::string claim = "header claims " + std::to_string(recCount_) +
                              " records, the file holds " + std::to_string(whole);
    // A table cut short (a program stopped during an append) still holds its whole records,
    // which other programs read; a read-only open reads them too. Writing would append behind
    // the damaged tail, so a writable open is refused.
    if (!readOnly_) return Fail("open", "damaged file (" + claim + ")");
    recCount_ = static_cast<uint32_t>(whole);
    warning_ = "damaged file (" + claim + "); only its whole records are read";
  }
  // The template for new records and for the ghost record; its first byte, a blank, also means
  // "not deleted".
  blank_.assign(recordLength_, ' ');
  // Binary FoxPro columns blank as zero bytes, as FoxPro writes them.
  for (const DbfField& f : all) {
    bool binary = f.type == 'I' || f.type == 'Y' || f.type == 'T' || f.type == '0' ||
                  (f.type == 'B' && !f.binaryMemo) ||
                  ((f.type == 'M' || f.type == 'G') && f.length == 4);
    if (binary) std::memset(blank_.data() + f.offset, 0, f.length);
  }
  record_ = blank_;
  return Status::Ok();
}

// Picks up records that others added to a shared file. An exclusive table returns its own count,
// which may include buffered records that the file lacks.
uint32_t DbfTable::RefreshRecCount() {
  if (!shared_ || fd_ < 0) return recCount_;
  // Records another table of this process appended and still holds go to the file first.
  for (DbfTable* peer : Peers()) (void)peer->WriteAppended();
  unsigned char c[4];
  struct stat st;
  // If the header or the size cannot be read, the last known count stays in force.
  if (::pread(fd_, c, 4, 4) != 4 || ::fstat(fd_, &st) != 0) return recCount_;
  uint32_t count = GetLE32(c);
  uint64_t whole = static_cast<uint64_t>(st.st_size) > headerLength_
                       ? (static_cast<uint64_t>(st.st_size) - headerLength_) / recordLength_
                       : 0;
  // Records the header promises but the file doesn't hold are not counted.
  if (count > whole) count = static_cast<uint32_t>(whole);
  if (count != recCount_) {
    // After a shrink the cached blocks may hold records that are gone. After growth they can stay:
    // Held misses the new records of a partly filled block, and ReadBlock then fills it again.
    if (count < recCount_) ForgetBlocks();
    recCount_ = diskCount_ = count;
    windowCount_ = 0;
  }
  return recCount_;
}

uint32_t DbfTable::Refresh() {
  // A count of zero makes Held miss the block, so it is read anew, while its memory stays
  // allocated for ReadBlock.
  if (shared_) std::fill(blockCounts_.begin(), blockCounts_.end(), 0u);
  return RefreshRecCount();
}

// The answer can change while the table grows; ReadWindow then frees the blocks.
bool DbfTable::Cached() const {
  return static_cast<uint64_t>(recCount_) * recordLength_ <= kCacheBytes;
}

// Returns the record's bytes if they are in memory, nullptr if they must be read. recno must be
// from 1 to recCount_. The pointer holds until the next read or append changes the buffers.
inline const char* DbfTable::Held(uint32_t recno) const {
  // Records past diskCount_ exist in appended_ alone: with 100 on disk, record 103 is at index 2
  // there.
  if (recno > diskCount_)
    return appended_.data() + static_cast<size_t>(recno - diskCount_ - 1) * recordLength_;
  if (windowCount_ > 0 && recno >= windowFirst_ && recno - windowFirst_ < windowCount_)
    return window_.data() + static_cast<size_t>(recno - windowFirst_) * recordLength_;
  // With 40 records to a block, record 85 is in block 2 at position 4. The count test catches
  // blocks not read, or read when the table was shorter.
  const uint32_t b = (recno - 1) / perBlock_, at = (recno - 1) % perBlock_;
  if (b < blockCounts_.size() && at < blockCounts_[b])
    return blocks_[b].get() + static_cast<size_t>(at) * recordLength_;
  return nullptr;
}

void DbfTable::ForgetBlocks() {
  blocks_.clear();
  blockCounts_.clear();
}

// Brings the copies in memory in line with a record just written by this table or a peer. bytes
// must span a whole record. Numbers outside those known to be on disk are ignored, since no copy
// of them can exist.
void DbfTable::Overwritten(uint32_t recno, const char* bytes) {
  if (recno == 0 || recno > diskCount_) return;
  // The window and a block may both hold it.
  if (windowCount_ > 0 && recno >= windowFirst_ && recno - windowFirst_ < windowCount_)
    std::memcpy(window_.data() + static_cast<size_t>(recno - windowFirst_) * recordLength_, bytes,
                recordLength_);
  const uint32_t b = (recno - 1) / perBlock_, at = (recno - 1) % perBlock_;
  if (b < blockCounts_.size() && at < blockCounts_[b])
    std::memcpy(blocks_[b].get() + static_cast<size_t>(at) * recordLength_, bytes, recordLength_);
}

// Drops all copies of file records; Zap calls it on itself and on each peer.
void DbfTable::Truncated() {
  windowCount_ = 0;
  ForgetBlocks();
}

// Reads the whole block that holds recno, which must be from 1 to diskCount_.
Status DbfTable::ReadBlock(uint32_t recno) {
  const uint32_t b = (recno - 1) / perBlock_;
  const uint32_t first = b * perBlock_ + 1;
  // The last block may be short: with 90 records, 40 to a block, block 2 starts at 81 and takes
  // 10.
  const uint32_t count = std::min(perBlock_, diskCount_ - first + 1);
  if (blocks_.size() <= b) {
    blocks_.resize(b + 1);
    blockCounts_.resize(b + 1, 0);
  }
  // Allocated at full size even for a short last block, so that it can be filled further when the
  // table has grown.
  if (!blocks_[b]) blocks_[b].reset(new char[static_cast<size_t>(perBlock_) * recordLength_]);
  const size_t got = ReadAt(fd_, blocks_[b].get(), static_cast<size_t>(count) * recordLength_,
                            headerLength_ + static_cast<uint64_t>(first - 1) * recordLength_);
  // Only whole records count; a partial one at the end of a short read is left out.
  const auto whole = static_cast<uint32_t>(got / recordLength_);
  blockCounts_[b] = whole;
  if (first + whole <= recno)
    return Fail("read", "record " + std::to_string(recno) + " cannot be read");
  return Status::Ok();
}

// Brings recno into window_ or, for a jump in a table small enough, into its block. Load calls it
// after Held has missed and then asks Held again.
Status DbfTable::ReadWindow(uint32_t recno) {
  uint32_t per = static_cast<uint32_t>(std::max<size_t>(1, kWindowBytes / recordLength_));
  const uint32_t end = windowFirst_ + windowCount_;
  const bool cached = Cached();
  // The table has outgrown the cache, so its blocks would only use up memory.
  if (!cached && !blocks_.empty()) ForgetBlocks();
  // A scan (the next records after or before the window, or the first read) gets a whole window;
  // a jump (index order, a seek, a go-to) reads a block into the cache, or for a table too large
  // for it only the few records around its target, so reading in another order than the file's
  // costs what it reads, not a window per record. Without the cache, near means within the
  // window's own length of it; with it, only the step to the next or previous record is a scan.
  bool backward, scan;
  if (cached) {
    // Direction is judged by the current record, so Load must not change current_ before this
    // call.
    backward = windowCount_ > 0 && recno + 1 == current_;
    scan = windowCount_ == 0 || backward || recno == current_ + 1;
  } else {
    backward = windowCount_ > 0 && recno < windowFirst_;
    scan = windowCount_ == 0 || (recno >= end && recno - end < windowCount_) ||
           (backward && windowFirst_ - recno <= windowCount_);
  }
  if (!scan && cached) return ReadBlock(recno);
  if (!scan) per = static_cast<uint32_t>(std::max<size_t>(1, kJumpBytes / recordLength_));
  // Going back to record 5000 with 2621 to a window, first becomes 5001 - 2621 = 2380 and the
  // window ends at 5000. Near the start of the table it stays at 1.
  uint32_t first = recno;
  // Moving backwards, keep the record at the window's end so a backward scan reads once too.
  if (scan && backward) first = recno + 1 > per ? recno + 1 - per : 1;
  // Stops at the last record on disk; what follows lies in appended_.
  uint32_t count = std::min(per, diskCount_ - first + 1);
  window_.resize(static_cast<size_t>(count) * recordLength_);
  const size_t got = ReadAt(fd_, window_.data(), window_.size(),
                            headerLength_ + static_cast<uint64_t>(first - 1) * recordLength_);
  uint32_t whole = static_cast<uint32_t>(got / recordLength_);
  if (first + whole <= recno) {
    // The buffer has already been overwritten, so the old window must not be used any more.
    windowCount_ = 0;
    return Fail("read", "record " + std::to_string(recno) + " cannot be read");
  }
  windowFirst_ = first;
  windowCount_ = whole;
  return Status::Ok();
}

// Moves to a record. A change still pending is written first, because record_ has room for one
// record; if that fails, the position stays as it was.
Status DbfTable::Load(uint32_t recno) {
  if (dirty_)
    if (Status s = WriteRecord(); !s) return s;
  // A number outside the table is no error: the table stands on a blank ghost record behind the
  // last one, where reads give blank values and writes are refused.
  if (recno == 0 || recno > recCount_) {
    current_ = recCount_ + 1;
    ghost_ = true;
    record_ = blank_;
    return Status::Ok();
  }
  const char* bytes = Held(recno);
  if (!bytes) {
    Status s = ReadWindow(recno);
    if (s) bytes = Held(recno);
    if (!bytes) {
      // After a failed read the table also stands on the ghost, so that the previous record's data
      // is not taken for the one asked for.
      current_ = recCount_ + 1;
      ghost_ = true;
      record_ = blank_;
      return s ? Fail("read", "record " + std::to_string(recno) + " cannot be read") : s;
    }
  }
  // A copy, so that changes by Put stay out of the window and the blocks until the record is
  // written.
  std::memcpy(record_.data(), bytes, recordLength_);
  current_ = recno;
  ghost_ = false;
  return Status::Ok();
}

// Bit 10, for example, is bit 2 of the second flags byte. The column must have a null bit.
bool DbfTable::NullFlag(const DbfField& f) const {
  unsigned char byte = static_cast<unsigned char>(record_[nullFlagsField_ + f.nullBit / 8]);
  return (byte >> (f.nullBit % 8)) & 1;
}

// Reads the pointer in either form. Blank text gives 0, meaning no memo; 0xFFFFFFFF marks text
// that is not a block number.
uint32_t DbfTable::MemoBlock(const DbfField& f) const {
  const char* p = record_.data() + f.offset;
  if (f.length == 4) return GetLE32(reinterpret_cast<const unsigned char*>(p));
  uint64_t v = 0;
  for (int i = 0; i < f.length; ++i) {
    char c = p[i];
    if (c >= '0' && c <= '9')
      v = v * 10 + static_cast<unsigned>(c - '0');
    else if (c != ' ' && c != '\0')
      return 0xFFFFFFFFu;  // not a block number
  }
  // Ten digits can reach 9999999999, more than 32 bits hold; such values count as damaged too, as
  // does the marker value itself.
  return v > 0xFFFFFFFEull ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

// An empty pointer gives empty text and no error, even when there is no memo file.
Status DbfTable::ReadMemo(const DbfField& f, std::string& out) {
  out.clear();
  uint32_t block = MemoBlock(f);
  if (block == 0) return Status::Ok();
  if (block == 0xFFFFFFFFu)
    return Fail("read", "damaged memo pointer in column " + f.name + " of record " +
                            std::to_string(current_));
  if (!memo_) return Fail("read", "no memo file");
  return memo_->Read(block, out);
}

// The value of a null column or of the ghost record. It has the type and width of a real value, so
// an expression behaves alike on both.
rt::Value DbfTable::Blank(size_t field) const {
  const DbfField& f = fields_[field];
  switch (f.type) {
    case 'C':
      return rt::Value(std::string(f.length, ' '));
    case 'N':
    case 'F':
      return rt::Value::FromFloat(0, f.length, f.decimals);
    case 'B':
      if (f.binaryMemo) return rt::Value(std::string());
      return rt::Value::FromFloat(0, 20, f.decimals);
    case 'Y':
      return rt::Value::FromFloat(0, 20, 4);
    case 'I':
      return rt::Value(int32_t{0});
    case 'D':
    case 'T':
      return rt::Value(rt::Date{});
    case 'L':
      return rt::Value(false);
    case 'M':
    case 'G':
    case 'P':
    case 'V':
    case 'Q':
      return rt::Value(std::string());
    default:
      return rt::Value(std::string(f.length, ' '));
  }
}

Status DbfTable::Get(size_t field, rt::Value& out) {
  // Starts out as success; reading a column changes it only when its memo cannot be read.
  Status s;
  // The previous value goes first, so that a column's text buffer is free to be refilled.
  out = rt::Value();
  out = Value(field, s);
  return s;
}

// Only memo columns can fail, so for the others status is left as it was.
rt::Value DbfTable::Value(size_t field, Status& status) {
  if (!fields_[field].IsMemo()) return Value(field);
  return OtherValue(field, &status);
}

// Converts the column's bytes in record_ by its type. status may be null; a failed memo read then
// just gives an empty string.
rt::Value DbfTable::OtherValue(size_t field, Status* status) {
  const DbfField& f = fields_[field];
  if (ghost_ || IsNull(f)) return Blank(field);
  const char* p = record_.data() + f.offset;
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  switch (f.type) {
    case 'C': {
      std::string text(p, f.length);
      if (dosPage_) dosPage_->ToEngine(text);
      return rt::Value(std::move(text));
    }
    case 'N':
    case 'F':
      return Number(field, p);
    case 'D':
      return DateValue(p);
    case 'L':
      return rt::Value(p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y');
    case 'I':
      return rt::Value(static_cast<int32_t>(GetLE32(u)));
    case 'Y':
      // Stored as a whole number of ten-thousandths: 123456 reads as 12.3456.
      return rt::Value::FromFloat(static_cast<double>(GetLE64(u)) / 10000.0, 20, 4);
    case 'T': {
      // The first four bytes are the day number; the time in the other four is not returned.
      // Negative numbers become the empty date.
      int32_t jdn = static_cast<int32_t>(GetLE32(u));
      return rt::Value(rt::Date{jdn > 0 ? jdn : 0});
    }
    case 'V':
    case 'Q': {
      size_t len = f.length;
      if (f.varBit >= 0 && nullFlagsField_ >= 0) {
        unsigned char byte = static_cast<unsigned char>(record_[nullFlagsField_ + f.varBit / 8]);
        // When the bit is set, the last byte of the column tells the length: 3 there means three
        // characters. It is capped at f.length - 1, so a damaged byte cannot reach past the
        // column.
        if ((byte >> (f.varBit % 8)) & 1) len = std::min<size_t>(u[f.length - 1], f.length - 1);
      }
      return rt::Value(std::string(p, len));
    }
    case 'B':
      if (!f.binaryMemo) {
        int64_t bits = GetLE64(u);
        double d;
        // The eight bytes are the double itself, so the bits are copied and not converted.
        std::memcpy(&d, &bits, sizeof d);
        return rt::Value::FromFloat(d, 20, f.decimals);
      }
      [[fallthrough]];
    case 'M':
    case 'G':
    case 'P': {
      std::string text;
      Status read = ReadMemo(f, text);
      if (!read) {
        if (status) *status = std::move(read);
        return rt::Value(std::string());
      }
      // Text memos alone are converted; changing the bytes of the binary kinds would destroy them.
      if (dosPage_ && f.type == 'M' && !f.binaryMemo) dosPage_->ToEngine(text);
      return rt::Value(std::move(text));
    }
    default:
      return rt::Value(std::string(p, f.length));
  }
}

// The text goes to the memo file at once, while its block number only enters record_. If the memo
// write fails, the record keeps its old pointer.
Status DbfTable::PutMemo(const DbfField& f, std::string_view value) {
  if (!memo_) return Fail("write", "no memo file");
  uint32_t block = 0;
  if (Status s = memo_->Write(value, block); !s) return s;
  char* p = record_.data() + f.offset;
  if (f.length == 4) {
    PutLE32(reinterpret_cast<unsigned char*>(p), block);
  } else if (block == 0) {
    // No block is stored as blanks, which MemoBlock reads back as 0.
    std::memset(p, ' ', f.length);
  } else {
    char buf[16];
    // Right-aligned in ten places, enough for the largest 32-bit number, 4294967295.
    std::snprintf(buf, sizeof buf, "%10u", block);
    std::memcpy(p, buf, 10);
  }
  return Status::Ok();
}

// Converts v to the column's stored form in record_. The file is not touched, except that a memo's
// text is written right away. When a value is refused, the column's old bytes remain.
Status DbfTable::Put(size_t field, const rt::Value& v) {
  if (readOnly_) return Fail("write", "the table is open read-only");
  if (ghost_) return Fail("write", "there is no current record");
  if (field >= fields_.size()) return Fail("write", "no such column");
  const DbfField& f = fields_[field];
  char* p = record_.data() + f.offset;
  auto typeError = [&] { return Fail("write", "value of the wrong type for column " + f.name); };
  switch (f.type) {
    case 'C': {
      std::string text;
      if (!ValueAsText(v, text)) return typeError();
      if (dosPage_) dosPage_->FromEngine(text);
      // Longer text is cut without an error; shorter text is padded with blanks, so nothing of the
      // old value remains.
      size_t n = std::min<size_t>(text.size(), f.length);
      std::memcpy(p, text.data(), n);
      std::memset(p + n, ' ', f.length - n);
      break;
    }
    case 'N':
    case 'F': {
      // Nil leaves the column blank, which reads back as 0.
      if (v.IsNil()) {
        std::memset(p, ' ', f.length);
        break;
      }
      double d;
      if (v.IsNumber())
        d = v.AsDouble();
      else if (v.IsString())
        d = ParseNumber(v.AsString());
      else
        return typeError();
      // Infinity and NaN would be printed as words that ParseNumber cannot read back.
      if (!std::isfinite(d)) return Fail("write", "numeric overflow in column " + f.name);
      if (d == 0) d = 0;  // no "-0"
      char buf[400];
      int n = std::snprintf(buf, sizeof buf, "%*.*f", static_cast<int>(f.length),
                            static_cast<int>(f.decimals), d);
      // n is the full length of the text even if buf cut it off, so this test catches every number
      // that is too wide. With length 5 and 2 decimals, 23.45 fits, while 123.45 needs six
      // characters and is refused.
      if (n < 0 || n > static_cast<int>(f.length))
        return Fail("write", "numeric overflow in column " + f.name);
      std::memcpy(p, buf, f.length);
      break;
    }
    case 'D': {
      std::string text;
      if (v.IsDate() || v.IsNil()) {
        if (!ValueAsText(v.IsNil() ? rt::Value(rt::Date{}) : v, text)) return typeError();
      } else if (v.IsString() && IsDtosText(v.AsString())) {
        text = v.AsString();
      } else {
        return typeError();
      }
      std::memcpy(p, text.data(), 8);
      break;
    }
    case 'L':
      if (!v.IsLogical() && !v.IsNil()) return typeError();
      p[0] = v.AsLogical() ? 'T' : 'F';
      break;
    case 'I': {
      if (!v.IsNumber() && !v.IsNil()) return typeError();
      double d = v.AsDouble();
      // Tested before the cast, because converting a double outside the int32 range is undefined.
      // A fraction is cut off: 7.9 is stored as 7.
      if (d < -2147483648.0 || d > 2147483647.0)
        return Fail("write", "numeric overflow in column " + f.name);
      PutLE32(reinterpret_cast<unsigned char*>(p), static_cast<uint32_t>(static_cast<int32_t>(d)));
      break;
    }
    case 'Y': {
      if (!v.IsNumber() && !v.IsNil()) return typeError();
      double d = std::round(v.AsDouble() * 10000.0);
      // Written as a negated comparison so that NaN is refused as well. The limit lies just under
      // 2^63, about 9.22e18.
      if (!(std::fabs(d) < 9.2e18)) return Fail("write", "numeric overflow in column " + f.name);
      PutLE64(reinterpret_cast<unsigned char*>(p), static_cast<uint64_t>(static_cast<int64_t>(d)));
      break;
    }
    case 'T': {
      if (!v.IsDate() && !v.IsNil()) return typeError();
      PutLE32(reinterpret_cast<unsigned char*>(p), static_cast<uint32_t>(v.AsDate().julian));
      // Storing a date resets the time part to zero.
      PutLE32(reinterpret_cast<unsigned char*>(p) + 4, 0);
      break;
    }
    case 'B':
      if (!f.binaryMemo) {
        if (!v.IsNumber() && !v.IsNil()) return typeError();
        double d = v.AsDouble();
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        PutLE64(reinterpret_cast<unsigned char*>(p), bits);
        break;
      }
      [[fallthrough]];
    case 'M':
    case 'G':
    case 'P': {
      std::string text;
      if (!ValueAsText(v, text)) return typeError();
      if (dosPage_ && f.type == 'M' && !f.binaryMemo) dosPage_->FromEngine(text);
      if (Status s = PutMemo(f, text); !s) return s;
      break;
    }
    default:
      return Fail("write", "columns of type " + std::string(1, f.type) + " cannot be written");
  }
  // A column that has been written is no longer null, whatever the value was.
  if (f.nullBit >= 0 && nullFlagsField_ >= 0)
    record_[nullFlagsField_ + f.nullBit / 8] &= static_cast<char>(~(1 << (f.nullBit % 8)));
  dirty_ = true;
  return Status::Ok();
}

Status DbfTable::SetDeleted(bool deleted) {
  if (readOnly_) return Fail("write", "the table is open read-only");
  if (ghost_) return Fail("write", "there is no current record");
  // Only marks the record; its data stays in the table, and passing false takes the mark back.
  record_[0] = deleted ? '*' : ' ';
  dirty_ = true;
  return Status::Ok();
}

// Passes record_ on to where the record lives: into appended_ while it isn't on disk yet,
// otherwise into the file and all copies of it.
Status DbfTable::WriteRecord() {
  // Cleared before the attempt, so a failed write is reported once and does not keep later calls
  // to Load from moving on.
  dirty_ = false;
  if (ghost_ || readOnly_) return Status::Ok();
  if (current_ > diskCount_) {
    std::memcpy(appended_.data() + static_cast<size_t>(current_ - diskCount_ - 1) * recordLength_,
                record_.data(), recordLength_);
    return Status::Ok();
  }
  uint64_t off = headerLength_ + static_cast<uint64_t>(current_ - 1) * recordLength_;
  if (!WriteAt(fd_, record_.data(), recordLength_, off)) return Fail("write", std::strerror(errno));
  // Done after the write has succeeded, so that no copy shows data the file lacks.
  Overwritten(current_, record_.data());
  for (DbfTable* peer : Peers()) peer->Overwritten(current_, record_.data());
  // The header's date is renewed by the next Flush, not with every record.
  headerDirty_ = true;
  return Status::Ok();
}

// Writes the buffered records as one run behind those on disk and only then counts them in the
// header.
Status DbfTable::WriteAppended() {
  if (appended_.empty() || fd_ < 0) return Status::Ok();
  // The end-of-file mark joins the same write and is taken off again afterwards. The run starts
  // where the old mark was and so overwrites it.
  appended_.push_back(0x1A);
  const bool ok = WriteAt(fd_, appended_.data(), appended_.size(),
                          headerLength_ + static_cast<uint64_t>(diskCount_) * recordLength_);
  // Saved at once, as later calls may change errno.
  const int err = errno;
  appended_.pop_back();
  // On failure the buffer and diskCount_ are unchanged, so a later Flush tries again.
  if (!ok) return Fail("append", std::strerror(err));
  appended_.clear();
  diskCount_ = recCount_;
  // The count follows the records it counts.
  return WriteHeader();
}

// Writes bytes 1 to 7 of the file: the date of the last change and the record count. The count is
// diskCount_, so the header does not promise records that are still in memory.
Status DbfTable::WriteHeader() {
  headerDirty_ = false;
  if (readOnly_) return Status::Ok();
  unsigned char h[7];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900, so 2024 is stored as 124.
  h[0] = static_cast<unsigned char>(tm.tm_year % 256);
  h[1] = static_cast<unsigned char>(tm.tm_mon + 1);
  h[2] = static_cast<unsigned char>(tm.tm_mday);
  PutLE32(h + 3, diskCount_);
  if (!WriteAt(fd_, reinterpret_cast<const char*>(h), 7, 1))
    return Fail("write", std::strerror(errno));
  return Status::Ok();
}

Status DbfTable::StoreRecord() {
  // In a shared table others must see the change now; an exclusive one leaves the header and
  // buffered records for a later Flush.
  if (shared_) return Flush();
  if (dirty_) return WriteRecord();
  return Status::Ok();
}

Status DbfTable::Flush() {
  if (readOnly_ || fd_ < 0) return Status::Ok();
  // The current record goes first because it may belong in appended_. WriteAppended writes the
  // header itself, so that path needs no further step.
  if (dirty_)
    if (Status s = WriteRecord(); !s) return s;
  if (!appended_.empty()) return WriteAppended();
  if (headerDirty_) return WriteHeader();
  return Status::Ok();
}

// Adds a blank record and makes it the current one; the caller then fills it with Put.
Status DbfTable::Append() {
  if (readOnly_) return Fail("append", "the table is open read-only");
  if (dirty_)
    if (Status s = WriteRecord(); !s) return s;
  // Others may have appended meanwhile; the new record has to go behind theirs.
  if (shared_) RefreshRecCount();
  // One number is kept free, so that the ghost position recCount_ + 1 cannot wrap to 0.
  if (recCount_ == 0xFFFFFFFEu) return Fail("append", "the table is full");
  const uint32_t recno = recCount_ + 1;
  if (shared_) {
    uint64_t off = headerLength_ + static_cast<uint64_t>(recno - 1) * recordLength_;
    // The blank record and the end-of-file mark go out in one write, which replaces the old mark.
    std::vector<char> buf(blank_);
    buf.push_back(0x1A);
    if (!WriteAt(fd_, buf.data(), buf.size(), off)) return Fail("append", std::strerror(errno));
    recCount_ = diskCount_ = recno;
  } else {
    // Nobody else writes an exclusive table: its new records go to the file in runs.
    if (appended_.size() + recordLength_ > kAppendBytes)
      if (Status s = WriteAppended(); !s) return s;
    // The buffered copy is blank at first; WriteRecord replaces it with the filled-in record.
    // recCount_ grows while diskCount_ stays, which tells Held to look here.
    appended_.insert(appended_.end(), blank_.begin(), blank_.end());
    recCount_ = recno;
  }
  record_ = blank_;
  current_ = recno;
  ghost_ = false;
  // A shared table's count goes to the header at once, so that readers see the new record.
  return shared_ ? WriteHeader() : Status::Ok();
}

// Removes all records and keeps the columns. It needs an exclusive table, since others could still
// be working with the records.
Status DbfTable::Zap() {
  if (readOnly_ || shared_) return Fail("zap", "the table must be open exclusively for writing");
  // The pending change belongs to a record that is about to vanish; without this, the Load at the
  // end would try to write it.
  dirty_ = false;
  if (::ftruncate(fd_, headerLength_) != 0) return Fail("zap", std::strerror(errno));
  appended_.clear();
  recCount_ = diskCount_ = 0;
  Truncated();
  for (DbfTable* peer : Peers()) peer->Truncated();
  char eof = 0x1A;
  if (::pwrite(fd_, &eof, 1, headerLength_) != 1) return Fail("zap", std::strerror(errno));
  if (memo_)
    if (Status s = memo_->Reset(); !s) return s;
  if (Status s = WriteHeader(); !s) return s;
  return Load(0);
}

Status DbfTable::SetProductionFlag(bool on) {
  if (readOnly_) return Fail("write", "the table is open read-only");
  // Changes the lowest bit of the flags and keeps the others; the byte goes to the file directly,
  // without waiting for Flush.
  uint8_t flags = on ? (tableFlags_ | 0x01) : (tableFlags_ & ~0x01);
  if (flags == tableFlags_) return Status::Ok();
  if (::pwrite(fd_, &flags, 1, 28) != 1) return Fail("write", std::strerror(errno));
  tableFlags_ = flags;
  return Status::Ok();
}

// Builds the whole header in memory and checks every column before the file is touched, so a bad
// definition leaves an existing table as it was.
Status DbfTable::Create(const std::string& path, const std::vector<FieldDef>& defs,
                        MemoKind memoKind) {
  if (defs.empty()) return Status::Fail("create", path, "a table needs at least one column");
  if (defs.size() > 1024) return Status::Fail("create", path, "too many columns");
  // 32 fixed bytes, 32 for each column and the terminator: 129 for three columns. The zeros also
  // serve as the record count and as the padding of the names.
  std::vector<unsigned char> header(32 + 32 * defs.size() + 1, 0);
  // Starts at 1 for the deletion flag, so its value before a column is added is that column's
  // offset.
  uint32_t recordLength = 1;
  bool hasMemo = false;
  for (size_t i = 0; i < defs.size(); ++i) {
    FieldDef d = defs[i];
    d.name = Upper(d.name);
    d.type = static_cast<char>(std::toupper(static_cast<unsigned char>(d.type)));
    if (!ValidName(d.name))
      return Status::Fail("create", path, "bad column name \"" + d.name + "\"");
    for (size_t k = 0; k < i; ++k)
      if (Upper(defs[k].name) == d.name)
        return Status::Fail("create", path, "column " + d.name + " appears twice");
    switch (d.type) {
      case 'C':
        if (d.length < 1 || d.length > 65535)
          return Status::Fail("create", path, "bad length for column " + d.name);
        d.decimals = 0;
        break;
      case 'N':
      case 'F':
        // Decimals need a point and at least one digit before it: a length of 5 allows up to 3, as
        // in 9.999.
        if (d.length < 1 || d.length > 32 || d.decimals < 0 ||
            (d.decimals > 0 && d.decimals > d.length - 2))
          return Status::Fail("create", path, "bad length or decimals for column " + d.name);
        break;
      case 'D':
        d.length = 8, d.decimals = 0;
        break;
      case 'L':
        d.length = 1, d.decimals = 0;
        break;
      case 'M':
        d.length = 10, d.decimals = 0;
        hasMemo = true;
        break;
      default:
        return Status::Fail("create", path,
                            "column type " + std::string(1, d.type) + " is not supported");
    }
    unsigned char* p = header.data() + 32 + 32 * i;
    std::memcpy(p, d.name.data(), d.name.size());
    p[11] = static_cast<unsigned char>(d.type);
    PutLE32(p + 12, recordLength);
    p[16] = static_cast<unsigned char>(d.length & 0xFF);
    // A character column of 300 is stored as 0x2C and 0x01, the way ParseHeader puts it together
    // again.
    p[17] = static_cast<unsigned char>(d.type == 'C' ? (d.length >> 8) : d.decimals);
    recordLength += static_cast<uint32_t>(d.length);
    // The header has 16 bits for this length. Testing after each column also keeps the sum from
    // overflowing.
    if (recordLength > 65535) return Status::Fail("create", path, "the record is too long");
  }
  header.back() = 0x0D;
  if (hasMemo && memoKind == MemoKind::None) memoKind = MemoKind::Dbt3;
  uint8_t version = 0x03;
  // Open chooses the memo format from this byte, so it must match the memo file created below.
  if (hasMemo)
    version = memoKind == MemoKind::Fpt ? 0xF5 : memoKind == MemoKind::Dbt4 ? 0x8B : 0x83;
  header[0] = version;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  header[1] = static_cast<unsigned char>(tm.tm_year % 256);
  header[2] = static_cast<unsigned char>(tm.tm_mon + 1);
  header[3] = static_cast<unsigned char>(tm.tm_mday);
  // Taken before the end-of-file mark is added, which is not part of the header.
  PutLE16(header.data() + 8, static_cast<uint16_t>(header.size()));
  PutLE16(header.data() + 10, static_cast<uint16_t>(recordLength));
  header[29] = 0x03;  // code page: Windows ANSI
  header.push_back(0x1A);

  // An existing file of this name is emptied.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Status::Fail("create", path, std::strerror(errno), errno);
  bool ok = ::write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size());
  // Saved before the close, which may change errno.
  int err = errno;
  ::close(fd);
  if (!ok) return Status::Fail("create", path, std::strerror(err), err);
  if (hasMemo) {
    // The new memo file is closed again when this goes out of scope. If creating it fails, the
    // table file already exists.
    std::unique_ptr<MemoFile> memo;
    std::string memoPath = ResolveFileName(ReplaceExtension(path, MemoFile::Extension(memoKind)));
    if (Status s = MemoFile::Create(memoPath, memoKind, 0, memo); !s) return s;
  }
  return Status::Ok();
}

}  // namespace rdd
