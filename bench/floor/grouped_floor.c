/* grouped_floor: the floor the grouped order list is measured against. A plain C program that
 * does the least any program must do to turn the benchmark's orders.dbf into the same pages:
 * reads the table with one fread, lays the same texts out at the same places (Helvetica's
 * widths for the right-aligned numbers), deflates each page's contents at level 1 and writes
 * the PDF. Nothing is general: the report's bands, fields and pictures are written into the
 * code. "Page N of M" needs the page count first, so a first pass counts the pages by the band
 * heights alone.
 *
 * usage: grouped_floor ORDERS.DBF OUT.PDF [--no-page-count] [--thread] [--no-compress]
 *   --thread       deflates on a second thread while the next page is laid out
 *   --no-compress  writes the contents uncompressed
 * Prints the number of pages.
 */
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zlib.h>

/* Helvetica and Helvetica-Bold advances of codes 32..126, thousandths of the em. */
static const short kHelvetica[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584};
/* Both tables are indexed by code - 32. The bold one measures text drawn with font F1. */
static const short kHelveticaBold[95] = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667,
    611, 778, 722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
    667, 611, 333, 278, 333, 584, 556, 333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556,
    278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};

/* The report: pixels at 96 per inch, half-inch margins on Letter, a 13-pixel font. */
enum {
  /* Band positions count from the top margin, which Text and EndPage add. The body ends at 1056 -
     96 - 25 = 935. The font size also stands as a literal 13 in Text, so the two must change
     together. */
  kMargin = 48,
  kBodyBottom = 11 * 96 - 96 - 25, /* where the page footer starts */
  kPageHeader = 30,
  kGroupBand = 25,
  kDetail = 18,
  kFontPx = 13,
  kAscent = 12,
  kInset = 3
};

/* ---- a growing byte buffer ---- */
typedef struct {
  /* An all-zero Buf is a valid empty buffer. p is owned heap memory, n the bytes in use; setting n
     to 0 keeps the memory for the next page. */
  char* p;
  size_t n, cap;
} Buf;

/* Makes room for `more` bytes by doubling, starting at 65,536; a first request of 200,000 ends at
   262,144. The memory may move, so a pointer into p must not be kept across calls. */
static void Reserve(Buf* b, size_t more) {
  if (b->n + more <= b->cap) return;
  size_t cap = b->cap ? b->cap * 2 : 1 << 16;
  while (cap < b->n + more) cap *= 2;
  b->p = realloc(b->p, cap);
  if (!b->p) {
    fputs("grouped_floor: out of memory\n", stderr);
    exit(1);
  }
  b->cap = cap;
}
static void Put(Buf* b, const char* s, size_t n) {
  Reserve(b, n);
  memcpy(b->p + b->n, s, n);
  b->n += n;
}
static void PutS(Buf* b, const char* s) {
  Put(b, s, strlen(s));
}
/* Fills the digits from the end of t backwards, then appends them in one go. */
static void PutInt(Buf* b, long long v) {
  char t[24];
  int i = 24;
  int neg = v < 0;
  /* Negating as unsigned also gives the right magnitude for the smallest long long, whose positive
     value does not fit the signed type. */
  unsigned long long u = neg ? 0ull - (unsigned long long)v : (unsigned long long)v;
  /* Runs at least once, so zero prints as 0. */
  do {
    t[--i] = (char)('0' + u % 10);
    u /= 10;
  } while (u);
  if (neg) t[--i] = '-';
  Put(b, t + i, (size_t)(24 - i));
}

/* ---- the PDF file ---- */
typedef struct {
  FILE* f;
  /* Counts the bytes written so far and is the source of the xref offsets, so all output has to go
     through Write. */
  long long pos;
  long long* offsets; /* by object number */
  int objects, cap;
} Pdf;

/* Reserves an object number, starting at 1. The number may be referred to at once; its offset is
   set later by BeginObject. */
static int NewObject(Pdf* d) {
  /* Slot 0 is unused, so the new number itself must be below cap: with 4,096 slots the array grows
     before number 4096 is given out. */
  if (d->objects + 1 >= d->cap) {
    d->cap = d->cap ? d->cap * 2 : 4096;
    d->offsets = realloc(d->offsets, sizeof(long long) * (size_t)d->cap);
    if (!d->offsets) exit(1);
  }
  return ++d->objects;
}
static void Write(Pdf* d, const char* s, size_t n) {
  fwrite(s, 1, n, d->f);
  d->pos += (long long)n;
}
static void WriteS(Pdf* d, const char* s) {
  Write(d, s, strlen(s));
}
/* Records where the object starts, so it must be called right before the object's bytes and once
   for each reserved number. */
static void BeginObject(Pdf* d, int id) {
  char t[32];
  d->offsets[id] = d->pos;
  /* The arguments are evaluated before the call, so t is filled by the time Write reads it. Other
     calls here use the same pattern. */
  Write(d, t, (size_t)snprintf(t, sizeof t, "%d 0 obj\n", id));
}
/* n must be the exact size of the body as written, after compression; the line break before
   endstream is not part of it. */
static void WriteStream(Pdf* d, int id, const char* body, size_t n, int flate) {
  char t[96];
  BeginObject(d, id);
  Write(d, t,
        (size_t)snprintf(t, sizeof t, "<< /Length %zu%s >>\nstream\n", n,
                         flate ? " /Filter /FlateDecode" : ""));
  Write(d, body, n);
  WriteS(d, "\nendstream\nendobj\n");
}

/* ---- compression, here or on a second thread ---- */
typedef struct {
  z_stream z;
  Buf out;
} Deflater;

/* Compresses a whole page as one zlib stream. The z_stream must have been initialised once;
   resetting it reuses its memory for each page. */
static void DeflatePage(Deflater* c, const Buf* in) {
  deflateReset(&c->z);
  c->out.n = 0;
  /* Room for the worst case lets a single deflate call with Z_FINISH take the whole input. */
  Reserve(&c->out, compressBound((uLong)in->n));
  c->z.next_in = (Bytef*)in->p;
  c->z.avail_in = (uInt)in->n;
  c->z.next_out = (Bytef*)c->out.p;
  c->z.avail_out = (uInt)c->out.cap;
  deflate(&c->z, Z_FINISH);
  c->out.n = c->z.total_out;
}

/* A one-page handoff. The main thread sets job, the worker sets done, and both flags change only
   under mu. From job until done, input and the deflater's output belong to the worker and the main
   thread must leave them alone. */
typedef struct {
  pthread_t thread;
  pthread_mutex_t mu;
  pthread_cond_t cv;
  Deflater deflater;
  Buf input;
  int job, done, stop;
} Worker;

static void* WorkerRun(void* arg) {
  Worker* w = arg;
  pthread_mutex_lock(&w->mu);
  /* The wait sits in a loop because a condition variable can wake without cause. Stop is tested
     ahead of job, so a job still waiting at that moment would be dropped; Finish therefore
     collects the last page first. */
  for (;;) {
    while (!w->job && !w->stop) pthread_cond_wait(&w->cv, &w->mu);
    if (w->stop) break;
    w->job = 0;
    /* The lock is released during compression, so the main thread can keep laying out the next
       page. */
    pthread_mutex_unlock(&w->mu);
    DeflatePage(&w->deflater, &w->input);
    pthread_mutex_lock(&w->mu);
    w->done = 1;
    pthread_cond_broadcast(&w->cv);
  }
  pthread_mutex_unlock(&w->mu);
  return NULL;
}

/* ---- the report ---- */
typedef struct {
  Pdf pdf;
  Buf page;
  int compress, threaded;
  Deflater deflater;
  Worker worker;
  int pending, pendingId; /* a page's contents are with the worker */
  int* pageContents;
  /* pages is the number of finished pages and doubles as the next index into pageContents;
     pageCount is the total from the first pass, or 0 when none was made. */
  int pages, pageCount, counting;
  int y;
  char today[16];
} Run;

/* Sums the advances and rounds to whole pixels; codes outside 32 to 126 count as 556. Two spaces
   and two digits give 2 × 278 + 2 × 556 = 1668, times 13 is 21684, which rounds to 22 pixels. */
static int Width(const char* s, int n, const short* widths) {
  long w = 0;
  for (int i = 0; i < n; ++i) {
    const unsigned char c = (unsigned char)s[i];
    w += c >= 32 && c < 127 ? widths[c - 32] : 556;
  }
  return (int)((w * kFontPx + 500) / 1000); /* whole pixels, as the layout rounds */
}

/* One text: left-aligned at field column x, or right-aligned in a field of width w. */
static void Text(Run* r, int x, int w, int top, const char* s, int n, int bold) {
  /* The counting pass needs only the band heights, so the text is dropped before it is measured. */
  if (r->counting) return;
  Buf* o = &r->page;
  int left = kMargin + x + kInset;
  /* The right edge is the field's end less the inset. For x = 230 and w = 60 that is 48 + 230 + 60
     - 3 = 335, so a text 22 pixels wide starts at 313. */
  if (w > 0) left = kMargin + x + w - kInset - Width(s, n, bold ? kHelveticaBold : kHelvetica);
  /* The font is selected at size 1 and scaled to 13 by the matrix. The negative vertical scale
     turns the glyphs upright again, because StartPage flips the y axis. */
  PutS(o, bold ? "BT /F1 1 Tf 13 0 0 -13 " : "BT /F0 1 Tf 13 0 0 -13 ");
  PutInt(o, left);
  Put(o, " ", 1);
  /* This is the baseline, not the top: the margin, the inset and the ascent are added to the band
     position. */
  PutInt(o, kMargin + top + kInset + kAscent);
  PutS(o, " Tm [(");
  Put(o, s, (size_t)n);
  PutS(o, ")] TJ ET\n");
}

/* Closes the page: draws the footer line, gives the contents an object number and writes them
   plain, compressed here, or through the worker. */
static void EndPage(Run* r) {
  if (r->counting) {
    ++r->pages;
    return;
  }
  PutS(&r->page, "1 w\n1 J 1 j\n[] 0 d\n0 0 0 RG\n");
  {
    char t[64];
    /* 48 + 935 + 2.5 = 985.5; the half pixel centres the one-pixel line on a pixel row. The Q that
       follows closes the q opened in StartPage. */
    const double y = kMargin + kBodyBottom + 2 + 0.5;
    Put(&r->page, t, (size_t)snprintf(t, sizeof t, "48.5 %.1f m 747.5 %.1f l S\nQ\n", y, y));
  }
  const int id = NewObject(&r->pdf);
  /* The number is noted now even if the worker's bytes are written later, so the page objects can
     refer to it. */
  r->pageContents[r->pages++] = id;
  if (!r->compress) {
    WriteStream(&r->pdf, id, r->page.p, r->page.n, 0);
  } else if (!r->threaded) {
    DeflatePage(&r->deflater, &r->page);
    WriteStream(&r->pdf, id, r->deflater.out.p, r->deflater.out.n, 1);
  } else {
    Worker* w = &r->worker;
    pthread_mutex_lock(&w->mu);
    /* The previous page is collected and written before the next is handed over. At most one page
       is in flight, and the contents reach the file in page order. */
    if (r->pending) {
      while (!w->done) pthread_cond_wait(&w->cv, &w->mu);
      w->done = 0;
      WriteStream(&r->pdf, r->pendingId, w->deflater.out.p, w->deflater.out.n, 1);
    }
    /* Swapping the buffers hands the page over without copying. The worker is idle here, so its
       old input can become the next layout buffer. */
    Buf t = w->input;
    w->input = r->page;
    r->page = t;
    w->job = 1;
    r->pending = 1;
    r->pendingId = id;
    pthread_cond_broadcast(&w->cv);
    pthread_mutex_unlock(&w->mu);
  }
  /* In the threaded case this empties the buffer just swapped in, which still holds the text of an
     earlier page. */
  r->page.n = 0;
}

static void StartPage(Run* r) {
  char t[48];
  r->page.n = 0;
  if (!r->counting) {
    /* Maps layout pixels to PDF points: 72 / 96 = 0.75, with y running down from the top at 792 =
       11 × 72. */
    PutS(&r->page, "q 0.75 0 0 -0.75 0 792 cm\n0 0 0 rg\n");
    Text(r, 0, 0, 5, "Order list", 10, 0);
    Text(r, 320, 0, 5, r->today, (int)strlen(r->today), 0);
    /* pages counts finished pages, so the current one is number pages + 1. */
    const int n = r->pageCount ? snprintf(t, sizeof t, "Page %d of %d", r->pages + 1, r->pageCount)
                               : snprintf(t, sizeof t, "Page %d", r->pages + 1);
    Text(r, 500, 0, 5, t, n, 0);
  }
  /* Set in both passes; the first pass would otherwise break pages at other places than the
     second. */
  r->y = kPageHeader;
}

/* Where a band of height h goes: on this page, or at the top of a new one. */
static int Band(Run* r, int h) {
  /* Breaks only when the band would pass the body's end. Below the 30-pixel header 905 pixels
     remain, enough for 50 detail bands of 18 when no group bands intervene. */
  if (r->y + h > kBodyBottom) {
    EndPage(r);
    StartPage(r);
  }
  const int y = r->y;
  r->y += h;
  return y;
}

/* `v` with two decimals and thousands commas, right-justified in `width`. */
static int Money(char* out, double v, int width) {
  /* Works in whole cents, rounding halves away from zero. 1234.5 becomes 123450 and then 1,234.50,
     with two leading blanks at width 10. A longer result is not cut. */
  long long cents = (long long)(v * 100 + (v < 0 ? -0.5 : 0.5));
  char t[40];
  int i = 40, digits = 0;
  long long u = cents < 0 ? -cents : cents;
  t[--i] = (char)('0' + u % 10);
  u /= 10;
  t[--i] = (char)('0' + u % 10);
  u /= 10;
  t[--i] = '.';
  do {
    /* A comma goes in before each further group of three whole digits, so none appears in front of
       the first digit. */
    if (digits && digits % 3 == 0) t[--i] = ',';
    t[--i] = (char)('0' + u % 10);
    u /= 10;
    ++digits;
  } while (u);
  if (cents < 0) t[--i] = '-';
  const int n = 40 - i;
  const int pad = width > n ? width - n : 0;
  memset(out, ' ', (size_t)pad);
  memcpy(out + pad, t + i, (size_t)n);
  return pad + n;
}

/* Skips everything but digits and a minus sign, including the decimal point, so a price of 12.50
   reads as 1250 and the caller divides by 100. A blank field gives 0. */
static long ReadNumber(const unsigned char* p, int n) {
  long v = 0;
  int neg = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] == '-') neg = 1;
    if (p[i] >= '0' && p[i] <= '9') v = v * 10 + (p[i] - '0');
  }
  return neg ? -v : v;
}

typedef struct {
  int offset, length;
} Column;

typedef struct {
  /* Points into the file image in memory, which must stay allocated while the table is in use. */
  const unsigned char* records;
  uint32_t count;
  int recordLength;
  Column cust, item, day, qty, price, ok;
} Table;

/* Walks the 32-byte field descriptors that follow the 32-byte file header, up to the 0x0D
   terminator, adding up the field lengths at byte 16. */
static int FindColumn(const unsigned char* header, int headerLength, const char* name, Column* c) {
  /* Byte 0 of a record is the deletion flag, so fields start at 1. With a CUST of 12 bytes, ITEM
     starts at 13. */
  int offset = 1;
  for (const unsigned char* f = header + 32; f + 32 <= header + headerLength && *f != 0x0D;
       f += 32) {
    if (strncmp((const char*)f, name, 11) == 0) {
      c->offset = offset;
      c->length = f[16];
      return 1;
    }
    offset += f[16];
  }
  return 0;
}

/* Runs once to count and once to write. Both passes must call Band with the same heights in the
   same order, or the total in the page header would not match the pages. */
static void Report(Run* r, const Table* t) {
  char cust[16] = "", text[64];
  /* -1 means no customer yet, which keeps a footer from being printed before the first group. */
  int custLength = -1;
  long count = 0, qty = 0, total = 0;
  StartPage(r);
  for (uint32_t i = 0; i < t->count; ++i) {
    const unsigned char* rec = t->records + (size_t)i * (size_t)t->recordLength;
    /* An asterisk marks a deleted record; it takes no part in the groups, sums or page breaks. */
    if (rec[0] == '*') continue;
    const char* c = (const char*)rec + t->cust.offset;
    int cl = t->cust.length;
    while (cl > 0 && c[cl - 1] == ' ') --cl;
    /* Only neighbouring records are compared, so the table must be in customer order; a customer
       that returns later starts a new group. */
    if (custLength < 0 || cl != custLength || memcmp(c, cust, (size_t)cl) != 0) {
      if (custLength >= 0) {
        const int y = Band(r, kGroupBand);
        Text(r, 20, 0, y + 2, text, snprintf(text, sizeof text, "Items %ld sum %ld", count, qty),
             0);
      }
      memcpy(cust, c, (size_t)cl);
      custLength = cl;
      /* Reset only after the footer of the previous customer has been formatted from these sums. */
      count = qty = 0;
      const int y = Band(r, kGroupBand);
      Text(r, 0, 0, y + 2, text, snprintf(text, sizeof text, "Customer %.*s", cl, c), 1);
    }
    const long q = ReadNumber(rec + t->qty.offset, t->qty.length);
    const double price = ReadNumber(rec + t->price.offset, t->price.length) / 100.0;
    ++count;
    qty += q;
    total += q;
    const int y = Band(r, kDetail);
    /* Leaves after Band has moved the position, so the counting pass skips only the formatting. */
    if (r->counting) continue;
    const char* item = (const char*)rec + t->item.offset;
    int il = t->item.length;
    while (il > 0 && item[il - 1] == ' ') --il;
    Text(r, 20, 0, y, item, il, 0);
    const char* d = (const char*)rec + t->day.offset; /* YYYYMMDD */
    /* Rearranges the stored digits: 20240301 becomes 03/01/2024. */
    const char date[10] = {d[4], d[5], '/', d[6], d[7], '/', d[0], d[1], d[2], d[3]};
    Text(r, 130, 0, y, date, 10, 0);
    /* Padding to four places mirrors the picture 9999. The blanks count towards the width, but the
       last digit still ends at the right edge. */
    Text(r, 230, 60, y, text, snprintf(text, sizeof text, "%4ld", q), 0);
    Text(r, 300, 100, y, text, Money(text, price, 10), 0);
    Text(r, 410, 120, y, text, Money(text, (double)q * price, 12), 0);
    const int ok = rec[t->ok.offset] == 'T' || rec[t->ok.offset] == 't' ||
                   rec[t->ok.offset] == 'Y' || rec[t->ok.offset] == 'y';
    Text(r, 540, 0, y, ok ? "yes" : "no", ok ? 3 : 2, 0);
  }
  /* The last group has no following customer to trigger its footer. An empty table has no group at
     all and still gets one page with a total of 0. */
  if (custLength >= 0) {
    const int y = Band(r, kGroupBand);
    Text(r, 20, 0, y + 2, text, snprintf(text, sizeof text, "Items %ld sum %ld", count, qty), 0);
  }
  const int y = Band(r, kGroupBand);
  Text(r, 20, 0, y + 2, text, snprintf(text, sizeof text, "Total %ld", total), 0);
  EndPage(r);
}

static void Finish(Run* r) {
  Pdf* d = &r->pdf;
  /* Collects the page still with the worker, before stop is set in main. */
  if (r->pending) {
    Worker* w = &r->worker;
    pthread_mutex_lock(&w->mu);
    while (!w->done) pthread_cond_wait(&w->cv, &w->mu);
    pthread_mutex_unlock(&w->mu);
    WriteStream(d, r->pendingId, w->deflater.out.p, w->deflater.out.n, 1);
  }
  const int font0 = NewObject(d), font1 = NewObject(d);
  BeginObject(d, font0);
  WriteS(d,
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\n"
         "endobj\n");
  BeginObject(d, font1);
  WriteS(d,
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>\n"
         "endobj\n");
  /* Reserved before the page objects, since each names it as parent, but written after them, when
     the list of kids is known. */
  const int pagesId = NewObject(d);
  int* kids = malloc(sizeof(int) * (size_t)(r->pages ? r->pages : 1));
  char t[160];
  for (int i = 0; i < r->pages; ++i) {
    kids[i] = NewObject(d);
    BeginObject(d, kids[i]);
    Write(d, t,
          (size_t)snprintf(t, sizeof t,
                           "<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R"
                           " /Resources << /Font << /F0 %d 0 R /F1 %d 0 R >> >> >>\nendobj\n",
                           pagesId, r->pageContents[i], font0, font1));
  }
  Buf b = {0};
  PutS(&b, "<< /Type /Pages /Count ");
  PutInt(&b, r->pages);
  PutS(&b, " /Kids [");
  for (int i = 0; i < r->pages; ++i) {
    PutInt(&b, kids[i]);
    PutS(&b, " 0 R ");
  }
  PutS(&b, "] >>\nendobj\n");
  BeginObject(d, pagesId);
  Write(d, b.p, b.n);
  const int catalog = NewObject(d);
  BeginObject(d, catalog);
  Write(d, t,
        (size_t)snprintf(t, sizeof t, "<< /Type /Catalog /Pages %d 0 R >>\nendobj\n", pagesId));
  /* Taken before the table is built in memory; startxref has to name the offset where it begins. */
  const long long xref = d->pos;
  b.n = 0;
  PutS(&b, "xref\n0 ");
  /* The table also holds entry 0, the head of the free list, so its size is one more than the
     number of objects. */
  PutInt(&b, d->objects + 1);
  PutS(&b, "\n0000000000 65535 f \n");
  for (int i = 1; i <= d->objects; ++i) {
    char line[24];
    snprintf(line, sizeof line, "%010lld 00000 n \n", d->offsets[i]);
    /* An xref entry is exactly 20 bytes: ten digits, a blank, five digits, a blank, n, a blank and
       the line feed. Readers rely on that fixed length. */
    Put(&b, line, 20);
  }
  PutS(&b, "trailer\n<< /Size ");
  PutInt(&b, d->objects + 1);
  PutS(&b, " /Root ");
  PutInt(&b, catalog);
  PutS(&b, " 0 R >>\nstartxref\n");
  PutInt(&b, xref);
  PutS(&b, "\n%%EOF\n");
  Write(d, b.p, b.n);
  free(b.p);
  free(kids);
}

int main(int argc, char** argv) {
  int pageCount = 1, threaded = 0, compress = 1;
  /* An unknown option sets argc to 0, which ends the loop and leads to the usage text. */
  for (int i = 3; i < argc; ++i) {
    if (strcmp(argv[i], "--no-page-count") == 0)
      pageCount = 0;
    else if (strcmp(argv[i], "--thread") == 0)
      threaded = 1;
    else if (strcmp(argv[i], "--no-compress") == 0)
      compress = 0;
    else
      argc = 0;
  }
  if (argc < 3) {
    fputs("usage: grouped_floor ORDERS.DBF OUT.PDF [--no-page-count] [--thread] [--no-compress]\n",
          stderr);
    return 2;
  }
  FILE* in = fopen(argv[1], "rb");
  if (!in) {
    perror(argv[1]);
    return 1;
  }
  fseek(in, 0, SEEK_END);
  const long size = ftell(in);
  fseek(in, 0, SEEK_SET);
  unsigned char* dbf = malloc((size_t)size);
  if (size < 32 || !dbf || fread(dbf, 1, (size_t)size, in) != (size_t)size) {
    fprintf(stderr, "%s: cannot read\n", argv[1]);
    return 1;
  }
  fclose(in);
  Table t;
  /* The record count is a little-endian 32-bit number at byte 4, so this copy relies on a
     little-endian machine. The two lengths below are put together byte by byte. */
  memcpy(&t.count, dbf + 4, 4);
  const int headerLength = dbf[8] | dbf[9] << 8;
  t.recordLength = dbf[10] | dbf[11] << 8;
  t.records = dbf + headerLength;
  /* Columns are found by name, so their order in the table does not matter. The last test compares
     the size declared in the header with the bytes read, and so catches a truncated table. */
  if (!FindColumn(dbf, headerLength, "CUST", &t.cust) ||
      !FindColumn(dbf, headerLength, "ITEM", &t.item) ||
      !FindColumn(dbf, headerLength, "DAY", &t.day) ||
      !FindColumn(dbf, headerLength, "QTY", &t.qty) ||
      !FindColumn(dbf, headerLength, "PRICE", &t.price) ||
      !FindColumn(dbf, headerLength, "OK", &t.ok) ||
      (size_t)headerLength + (size_t)t.count * (size_t)t.recordLength > (size_t)size) {
    fprintf(stderr, "%s: not the benchmark's orders table\n", argv[1]);
    return 1;
  }

  /* Static storage starts as zeros, which is the valid initial state of the buffers, flags and
     counters. */
  static Run r;
  r.compress = compress;
  /* The worker only compresses, so without compression no thread is started. */
  r.threaded = threaded && compress;
  const time_t now = time(NULL);
  strftime(r.today, sizeof r.today, "%m/%d/%Y", localtime(&now));
  if (pageCount) {
    r.counting = 1;
    Report(&r, &t);
    r.pageCount = r.pages;
    /* Back to zero so that the second pass numbers pages and fills pageContents from the start. */
    r.pages = 0;
    r.counting = 0;
  }
  /* The counted total is exact. Without it the size is a bound: a record needs at most 25 + 18 +
     25 = 68 of a page's 905 pixels, so a full page holds more than 8 records. */
  r.pageContents =
      malloc(sizeof(int) * (r.pageCount ? (size_t)r.pageCount : (size_t)t.count / 8 + 16));
  r.pdf.f = fopen(argv[2], "wb");
  if (!r.pdf.f || !r.pageContents) {
    perror(argv[2]);
    return 1;
  }
  setvbuf(r.pdf.f, NULL, _IOFBF, 1 << 16);
  /* Goes through WriteS so that the header bytes are included in the offsets. The bytes above 127
     mark the file as binary for transfer tools. */
  WriteS(&r.pdf, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  deflateInit(&r.deflater.z, 1);
  if (r.threaded) {
    /* The stream, mutex and condition variable must exist before the thread that uses them starts. */
    deflateInit(&r.worker.deflater.z, 1);
    pthread_mutex_init(&r.worker.mu, NULL);
    pthread_cond_init(&r.worker.cv, NULL);
    pthread_create(&r.worker.thread, NULL, WorkerRun, &r.worker);
  }
  Report(&r, &t);
  Finish(&r);
  /* Stopped after Finish has taken the last page. Setting stop under the mutex ensures that the
     worker either sees it before waiting or is woken by the broadcast. */
  if (r.threaded) {
    pthread_mutex_lock(&r.worker.mu);
    r.worker.stop = 1;
    pthread_cond_broadcast(&r.worker.cv);
    pthread_mutex_unlock(&r.worker.mu);
    pthread_join(r.worker.thread, NULL);
  }
  /* Closing flushes the remaining buffered bytes, so a failure to write them is reported here. */
  if (fclose(r.pdf.f) != 0) {
    perror(argv[2]);
    return 1;
  }
  printf("%d\n", r.pages);
  return 0;
}
