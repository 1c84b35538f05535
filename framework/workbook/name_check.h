#pragma once
// A first pass over a workbook's bytes, before the XML library builds anything of them: a parser
// whose own tables are salted and whose cost is linear in the file checks the bounds
// (workbook_document.h) and counts how the file's names would fall into the hash tables the
// library's parse uses. Those hash names with a fixed function, so a file can crowd one bucket and
// make each use of a name there walk a long chain; the library would be past its cost long
// before the reader's CPU bound said so.
//
// The tables, as the library's parse in non-namespace mode fills them:
//   the document's name pool (dom/impl/DOMDocumentImpl): every element and attribute name, 257
//     buckets, never grown;
//   the scanner's pool of undeclared elements (internal/IGXMLScanner, util/NameIdPool,
//     util/RefHashTableOf): every element name, 29 buckets at first, grown to 2m + 1 before the
//     name that would fill three quarters of them;
//   the registry of undeclared attributes that finds an element's duplicate attributes
//     (internal/IGXMLScanner, util/Hash2KeysSetOf): an element's attribute names, emptied after
//     each element, 7 buckets at first, grown to 8m + 1 before the name that would make four a
//     bucket, and never shrunk.
// The grammar's pool of declared elements is looked up for every element too, but with no
// document type it is empty: no chain there costs anything.

#include <cstddef>
#include <string_view>

namespace name_check {

// The most names one bucket of any of those tables may hold. A file costs about its uses of names
// times the chains they walk, so this bounds what a shaped file can make of them: names of one
// whole hash, as many as a bucket may hold, used for every element and attribute, cost 1.1 to 1.2
// times what this program's own workbook of that size costs, 60 of them 1.2 to 1.3 times
// (bench/workbook_bench: BM_CraftedFile, at-the-limit). The library's own loads stay far below
// it: the growing tables under one name a bucket on average, the duplicate check at most four,
// and the name pool 16 with the most distinct names a file may have.
inline constexpr size_t kMaxNamesInABucket = 48;

// The longest start tag a file may hold, in the units it is written in (bytes, or 16-bit units in
// UTF-16). The parser hands an element over only once it has read the whole start tag, and reads
// one that spans its pieces again for each, so one giant start tag would cost a few times this
// program's own workbook of its size before the bound on attributes refused it. A scan before the
// parser refuses it instead. Workbooks stay far below: an element holds a handful of attributes,
// and the longest value, a cell's formula, has 8192 characters at most, each written as six at
// most (&quot;).
inline constexpr size_t kMaxStartTag = size_t{256} << 10;

// True when the bytes are well-formed XML without a document type, within the bounds on nesting,
// attributes, distinct names and start tags, and without a crowded bucket. Encodings the first pass does not
// read itself are taken when each byte stands for one character; others are refused.
bool Passes(std::string_view bytes);

// What Passes needs of the machine beyond memory, taken before a process that reads the bytes
// gives up its other calls: the table of an encoding the file declares that the first pass lacks
// (the C library's converters are files of their own).
void Prepare(std::string_view bytes);

}  // namespace name_check
