#include "framework/workbook/name_check.h"

#include <errno.h>
#include <expat.h>
#include <iconv.h>
#include <strings.h>
#include <sys/random.h>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/platform/utf.h"
#include "framework/workbook/workbook_document.h"

namespace name_check {
namespace {

using workbook_document::kMaxAttributes;
using workbook_document::kMaxDistinctNames;
using workbook_document::kMaxNesting;

// The sizes a growing table takes while it holds up to a number of names: its buckets, and how
// many names it holds before it grows.
struct Sizes {
  struct Size {
    size_t buckets, holds;
  };
  std::array<Size, 16> each{};
  size_t count = 0;
};

template <typename Grow, typename Holds>
constexpr Sizes Growth(size_t buckets, size_t most, Grow grow, Holds holds) {
  Sizes sizes;
  for (size_t held = 0; held < most; buckets = grow(buckets)) {
    held = holds(buckets);
    sizes.each[sizes.count++] = {buckets, held};
  }
  return sizes;
}

constexpr size_t kNamePoolBuckets = 257;
constexpr Sizes kElementPool =
    Growth(29, kMaxDistinctNames, [](size_t m) { return 2 * m + 1; }, [](size_t m) { return m * 3 / 4; });
constexpr Sizes kRegistry =
    Growth(7, kMaxAttributes, [](size_t m) { return 8 * m + 1; }, [](size_t m) { return 4 * m; });

// Our own table of the names met is keyed by a hash with a random key, a polynomial over the
// bytes modulo 2^61 - 1, so that no file can crowd it either.
struct SaltedHash {
  using is_transparent = void;
  static constexpr uint64_t kPrime = (uint64_t{1} << 61) - 1;
  uint64_t key;
  size_t operator()(std::string_view text) const {
    uint64_t hash = 0;
    for (const unsigned char c : text) {
      const __uint128_t product = static_cast<__uint128_t>(hash) * key + c + 1;
      hash = static_cast<uint64_t>(product & kPrime) + static_cast<uint64_t>(product >> 61);
      if (hash >= kPrime) hash -= kPrime;
    }
    return hash;
  }
};

uint64_t RandomKey() {
  uint64_t key = 0;
  while (::getrandom(&key, sizeof key, 0) != sizeof key) {
  }
  return key % (SaltedHash::kPrime - 2) + 2;
}

struct Name {
  std::array<uint16_t, kRegistry.count> registryBucket{};
  bool element = false;
};

// The library's bucket for a name (UTF-8 from the first pass, UTF-16 in the library).
class LibraryName {
 public:
  explicit LibraryName(std::string_view utf8) {
    for (const wchar_t c : platform::FromUtf8(utf8)) platform::AppendUtf16(units_, c);
  }
  size_t Bucket(size_t buckets) const { return XERCES_CPP_NAMESPACE::XMLString::hash(units_.c_str(), buckets); }

 private:
  std::u16string units_;
};

class Check {
 public:
  explicit Check(XML_Parser parser) : parser_(parser), names_(64, SaltedHash{RandomKey()}), namePool_(kNamePoolBuckets) {
    for (size_t i = 0; i < kElementPool.count; ++i) elementPool_.emplace_back(kElementPool.each[i].buckets);
    for (size_t i = 0; i < kRegistry.count; ++i) registry_.emplace_back(kRegistry.each[i].buckets);
  }

  // Stops the first pass at once.
  void Refuse() {
    if (!refused_) XML_StopParser(parser_, XML_FALSE);
    refused_ = true;
  }
  bool Refused() const { return refused_; }

  void Start(const char* element, const char** attributes) {
    if (++depth_ > kMaxNesting) return Refuse();
    Name* name = Meet(element);
    if (name == nullptr) return;
    if (!name->element) {
      name->element = true;
      const LibraryName library(element);
      // In each size the pool has while it holds this name.
      for (size_t i = 0; i < kElementPool.count; ++i) {
        if (elements_ < kElementPool.each[i].holds && !Add(elementPool_[i], library.Bucket(kElementPool.each[i].buckets))) {
          return;
        }
      }
      ++elements_;
    }
    std::array<const Name*, kMaxAttributes> met;
    size_t count = 0;
    for (const char** attribute = attributes; *attribute != nullptr; attribute += 2, ++count) {
      if (count == kMaxAttributes) return Refuse();
      met[count] = Meet(*attribute);
      if (met[count] == nullptr) return;
      // The registry grows before the name that would pass its load, and keeps its size.
      if (count >= kRegistry.each[registrySize_].holds) {
        Forget(met.data(), count);
        ++registrySize_;
        for (size_t i = 0; i < count; ++i) Add(registry_[registrySize_], met[i]->registryBucket[registrySize_]);
      }
      if (!Add(registry_[registrySize_], met[count]->registryBucket[registrySize_])) break;
    }
    Forget(met.data(), count);
  }

  void End() { --depth_; }

 private:
  // The name's record, made and counted where it is new; null once refused.
  Name* Meet(std::string_view text) {
    if (refused_) return nullptr;
    if (auto found = names_.find(text); found != names_.end()) return &found->second;
    if (names_.size() == kMaxDistinctNames) {
      Refuse();
      return nullptr;
    }
    const LibraryName library(text);
    Name& name = names_.emplace(std::string(text), Name{}).first->second;
    for (size_t i = 0; i < kRegistry.count; ++i) {
      name.registryBucket[i] = static_cast<uint16_t>(library.Bucket(kRegistry.each[i].buckets));
    }
    return Add(namePool_, library.Bucket(kNamePoolBuckets)) ? &name : nullptr;
  }

  bool Add(std::vector<uint32_t>& buckets, size_t bucket) {
    if (++buckets[bucket] > kMaxNamesInABucket) Refuse();
    return !refused_;
  }

  // Empties the registry after an element, as the library does.
  void Forget(const Name* const* met, size_t count) {
    for (size_t i = 0; i < count; ++i) registry_[registrySize_][met[i]->registryBucket[registrySize_]] = 0;
  }

  XML_Parser parser_;
  std::unordered_map<std::string, Name, SaltedHash, std::equal_to<>> names_;
  std::vector<uint32_t> namePool_;
  std::vector<std::vector<uint32_t>> elementPool_, registry_;
  size_t elements_ = 0, registrySize_ = 0;
  int depth_ = 0;
  bool refused_ = false;
};

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  static_cast<Check*>(data)->Start(name, attributes);
}
void XMLCALL EndElement(void* data, const XML_Char*) { static_cast<Check*>(data)->End(); }

// No spreadsheet program writes a document type, and the library's parse refuses one too.
void XMLCALL StartDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<Check*>(data)->Refuse();
}

// An encoding the first pass lacks, where each byte is one character: its table as the C
// library's converter gives it. False where a byte starts a longer sequence or changes a state.
bool OneByteTable(const char* name, int* map) {
  const iconv_t converter = ::iconv_open("WCHAR_T", name);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  bool singleByte = true;
  for (int byte = 0; byte < 256 && singleByte; ++byte) {
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(byte);
    wchar_t out = 0;
    char *inAt = &in, *outAt = reinterpret_cast<char*>(&out);
    size_t inLeft = 1, outLeft = sizeof out;
    if (::iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1)) {
      singleByte = errno == EILSEQ;
      map[byte] = -1;
    } else {
      singleByte = outLeft == 0;
      map[byte] = static_cast<int>(out);
    }
  }
  ::iconv_close(converter);
  return singleByte;
}

// The table Prepare made, for the encoding the file declares.
struct Prepared {
  std::string name;
  std::array<int, 256> map{};
  bool singleByte = false;
};
Prepared g_prepared;

// The encoding a file's XML declaration names, or empty.
std::string DeclaredEncoding(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (!bytes.starts_with("<?xml")) return {};
  bytes = bytes.substr(0, std::min(bytes.find("?>"), size_t{1024}));
  const size_t at = bytes.find("encoding");
  const size_t quote = bytes.find_first_of("\"'", at);
  if (at == std::string_view::npos || quote == std::string_view::npos) return {};
  const size_t end = bytes.find(bytes[quote], quote + 1);
  return end == std::string_view::npos ? std::string() : std::string(bytes.substr(quote + 1, end - quote - 1));
}

// Where the encoding is not the parser's own: a table for it. A file begun in UTF-16 (the data
// points to whether it was) is refused: the parser would read on in bytes, but the scan of start
// tags has read it in 16-bit units.
int XMLCALL UnknownEncoding(void* wide, const XML_Char* name, XML_Encoding* info) {
  if (*static_cast<const bool*>(wide)) return XML_STATUS_ERROR;
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  if (!g_prepared.name.empty() && ::strcasecmp(name, g_prepared.name.c_str()) == 0) {
    std::copy(g_prepared.map.begin(), g_prepared.map.end(), info->map);
    return g_prepared.singleByte ? XML_STATUS_OK : XML_STATUS_ERROR;
  }
  return OneByteTable(name, info->map) ? XML_STATUS_OK : XML_STATUS_ERROR;
}

// The file's code units as the parser reads them: bytes in UTF-8 and the one-byte encodings, whose
// delimiters are the ASCII bytes, or 16-bit units in UTF-16.
template <bool kWide, bool kBigEndian>
struct Units {
  const unsigned char* bytes;
  size_t size;
  unsigned operator[](size_t at) const {
    if constexpr (!kWide) return bytes[at];
    const unsigned first = bytes[2 * at], second = bytes[2 * at + 1];
    return kBigEndian ? first << 8 | second : second << 8 | first;
  }
  bool At(size_t at, std::string_view text) const {
    if (size - at < text.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
      if ((*this)[at + i] != static_cast<unsigned char>(text[i])) return false;
    }
    return true;
  }
  // Just past the first `text` from `at` on, or the end.
  size_t Past(size_t at, std::string_view text) const {
    for (; at < size; ++at) {
      if (At(at, text)) return at + text.size();
    }
    return size;
  }
};

// False with a start tag longer than kMaxStartTag, or a document type (which the parser refuses
// anyway). Tags are found as a tokenizer finds them in a well-formed file: past comments, CDATA
// sections, instructions and end tags, a start tag ending at its first '>' outside a quoted value.
// A malformed file may be read wrong, but only ever once and within its bounds; the parser
// refuses it.
template <typename File>
bool StartTagsWithin(const File& file) {
  for (size_t at = 0;;) {
    while (at < file.size && file[at] != '<') ++at;
    if (at == file.size) return true;
    if (file.At(at, "<!--")) {
      at = file.Past(at + 4, "-->");
    } else if (file.At(at, "<![CDATA[")) {
      at = file.Past(at + 9, "]]>");
    } else if (file.At(at, "<!")) {
      return false;
    } else if (file.At(at, "<?")) {
      at = file.Past(at + 2, "?>");
    } else if (file.At(at, "</")) {
      at = file.Past(at + 2, ">");
    } else {
      const size_t stop = std::min(file.size, at + kMaxStartTag);
      unsigned quote = 0;
      for (++at; at < stop; ++at) {
        const unsigned unit = file[at];
        if (quote != 0) {
          if (unit == quote) quote = 0;
        } else if (unit == '"' || unit == '\'') {
          quote = unit;
        } else if (unit == '>') {
          break;
        }
      }
      // A tag the file ends in is the parser's to refuse.
      if (at == stop) return stop == file.size;
      ++at;
    }
  }
}

struct FreeParser {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

void Prepare(std::string_view bytes) {
  g_prepared = {};
  g_prepared.name = DeclaredEncoding(bytes);
  if (!g_prepared.name.empty()) g_prepared.singleByte = OneByteTable(g_prepared.name.c_str(), g_prepared.map.data());
}

bool Passes(std::string_view bytes) {
  // UTF-16 as the parser finds it: by a byte order mark, or a zero byte among the first two.
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const bool bigEndian = bytes.size() >= 2 && ((data[0] == 0xFE && data[1] == 0xFF) || data[0] == 0);
  bool wide = bigEndian || (bytes.size() >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || data[1] == 0));
  const bool within = !wide      ? StartTagsWithin(Units<false, false>{data, bytes.size()})
                      : bigEndian ? StartTagsWithin(Units<true, true>{data, bytes.size() / 2})
                                  : StartTagsWithin(Units<true, false>{data, bytes.size() / 2});
  if (!within) return false;
  const std::unique_ptr<XML_ParserStruct, FreeParser> parser(XML_ParserCreate(nullptr));
  if (!parser) throw std::bad_alloc();
  Check check(parser.get());
  XML_SetUserData(parser.get(), &check);
  XML_SetElementHandler(parser.get(), StartElement, EndElement);
  XML_SetStartDoctypeDeclHandler(parser.get(), StartDoctype);
  XML_SetUnknownEncodingHandler(parser.get(), UnknownEncoding, &wide);
  constexpr size_t kPiece = size_t{1} << 24;
  for (;;) {
    const size_t piece = std::min(bytes.size(), kPiece);
    const bool last = piece == bytes.size();
    if (XML_Parse(parser.get(), bytes.data(), static_cast<int>(piece), last) != XML_STATUS_OK) return false;
    if (check.Refused()) return false;
    if (last) return true;
    bytes.remove_prefix(piece);
  }
}

}  // namespace name_check
