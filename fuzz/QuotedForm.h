// Which values the settings files can carry through a write and a read.
//
// The format has no escape for a backslash, a line feed (the writer cuts
// a value there), or brackets;
// these rules say exactly which values come back as they were written.
// Everything else still has to come back as *something* stable: a second
// write and read must not change it again.
#pragma once

#include <deque>
#include <string>

namespace fuzz {

// The reader's token separators (the stream's white space in the C locale).
bool IsFormatSpace(char c);

// Whether `s`, written in the quoted form and handed back to the parser as
// its first white-space separated token plus the rest of the line, reads
// back as `s`. `listItem`: the text is one item of a list line, whose
// tokens the reader first cuts at commas.
//
// Let p be s up to its first white space (all of s when it has none).
//  - No line feed anywhere (the line would end there).
//  - No double quote in p right after a backslash: the first token is
//    unescaped by replacing backslash-quote pairs from the left again and
//    again, so the backslash written before such a quote takes the
//    string's own backslash with it (a\"b comes back as a"b).
//  - When s holds white space, the reader goes on to the closing quote
//    in the rest of the line; then p must not end with a double quote (its
//    escape would end the first token as backslash + closing quote, and
//    the string would stop there), and s must not end with a backslash
//    (the backslash before the closing quote is taken as an escaped quote
//    and the reader runs past the end of the string).
//  - A list item without white space: its quoted form holds no "," other
//    than across its own first or last quote (the reader takes that for
//    two items written by hand without a blank between them). A list item
//    with white space: p does not end with a double quote and a comma (the
//    reader takes them for the closing quote and the separator).
// Double quotes and backslashes after the first white space come back
// as they were.
bool QuotedSurvives(const std::string& s, bool listItem);

// Whether a word list, written as its items joined by ", " with no quotes,
// reads back item for item: no item holds white space or a comma, the
// last item is not empty (nothing is written for it but the separator
// before it, which the reader drops at the end of the line), and the list
// is not the single item "=" (a first value token that is exactly "=" is
// taken as a stray equals sign and adds no item).
bool WordListSurvives(const std::deque<std::string>& items);

// What a word reads back as: its first white-space separated token, or,
// when it has none, nothing (the variable keeps the value it had).
bool FirstToken(const std::string& word, std::string* token);

// Whether a written line would be read as a section header rather than
// as a key line: it holds both a "[" and a "]" (the known headers
// included).
bool ReadsAsSectionLine(const std::string& line);

}  // namespace fuzz
