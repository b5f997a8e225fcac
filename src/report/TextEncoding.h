// Player names are arbitrary bytes from PGN files. Formats that must be
// UTF-8 (HTML, CSV, JSON) take them through these helpers.
#ifndef ELORATE_TEXTENCODING_H
#define ELORATE_TEXTENCODING_H

#include <string>

// The bytes as UTF-8: well-formed UTF-8 sequences are kept as they are;
// every other byte is read as a Latin-1 character (0xE9 becomes U+00E9).
std::string Utf8FromBytes(const std::string& bytes);

// The bytes as a JSON string literal, quotes included, in UTF-8 (through
// Utf8FromBytes). Control characters are escaped, and so is "<" (as
// \u003c), so the literal can also stand inside an HTML <script> block
// without ending it.
std::string JsonQuoted(const std::string& bytes);

#endif
