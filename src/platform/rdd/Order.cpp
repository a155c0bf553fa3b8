/*
 * Connects tables to index files: picks the driver for a format, builds the IndexBag around it and
 * looks up orders by tag. OpenBag and CreateOrder work on a local bag and hand it over only once
 * everything has succeeded, so a failure leaves the caller's *bag as it was.
 */
#include "platform/rdd/Order.h"

#include <sys/stat.h>

#include "platform/rdd/detail/IndexBag.h"
#include "platform/runtime/Text.h"

namespace rdd {

namespace {

std::unique_ptr<detail::FormatDriver> DriverFor(IndexKind kind) {
  switch (kind) {
    case IndexKind::Ntx:
      return detail::MakeNtxDriver();
    case IndexKind::Cdx:
      return detail::MakeCdxDriver();
    case IndexKind::Mdx:
      return detail::MakeMdxDriver();
  }
  return nullptr;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string_view BagExtension(IndexKind kind) {
  switch (kind) {
    case IndexKind::Ntx:
      return ".NTX";
    case IndexKind::Cdx:
      return ".CDX";
    case IndexKind::Mdx:
      return ".MDX";
  }
  return "";
}

Order* OrderBag::Find(std::string_view tag) const {
  const std::string wanted = rt::Upper(tag);
  // Full names are compared across all orders first, so an exact match wins over a shortened one.
  for (const auto& order : Orders()) {
    if (rt::Upper(order->TagName()) == wanted) return order.get();
  }
  // Compound files keep ten characters of a tag name: a longer name finds its stored part.
  constexpr size_t kStoredName = 10;
  if (wanted.size() > kStoredName) {
    // "CustomerName" is looked up again as "CUSTOMERNA", its first ten characters.
    for (const auto& order : Orders()) {
      if (rt::Upper(order->TagName()) == wanted.substr(0, kStoredName)) return order.get();
    }
  }
  return nullptr;
}

Status OpenBag(IndexKind kind, const std::string& path, KeySource& source,
               const BagOpenOptions& options, std::unique_ptr<OrderBag>* bag) {
  auto opened = std::make_unique<detail::IndexBag>(kind, DriverFor(kind), path, source, options);
  if (Status s = opened->Open(); !s) return s;
  *bag = std::move(opened);
  return Status::Ok();
}

Status CreateOrder(IndexKind kind, const std::string& path, const OrderSpec& spec,
                   KeySource& source, std::unique_ptr<OrderBag>* bag, Order** created) {
  if (created) *created = nullptr;
  // The default options leave readOnly false, which AddOrder requires.
  auto fresh =
      std::make_unique<detail::IndexBag>(kind, DriverFor(kind), path, source, BagOpenOptions{});
  // A compound file that exists receives the tag beside its others; a damaged one is reported
  // rather than overwritten.
  if (kind != IndexKind::Ntx && FileExists(path)) {
    // Loads the existing tags before AddOrder writes the file. An NTX file skips this because its
    // single order is replaced anyway.
    if (Status s = fresh->Open(); !s) return s;
  }
  if (Status s = fresh->AddOrder(spec, created); !s) return s;
  *bag = std::move(fresh);
  return Status::Ok();
}

}  // namespace rdd
