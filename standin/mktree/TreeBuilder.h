// Builds a folder tree from a small text description: the sample "win"
// tree of the private root and the fixtures of the tests.
//
// One directive a line; '#' starts a comment line. Tokens are separated by
// blanks; a token in double quotes may hold blanks and the escapes \n \t
// \r \0 \\ \" and \xHH.
//
//   dir PATH                    a folder (parents are made as needed)
//   file PATH PIECE...          a file whose content is the pieces in order
//   link PATH TARGET            a symbolic link
//   archive FORMAT PATH MEMBER...
//                               FORMAT: zip zip-encrypted 7z tar tar.gz tgz
//                               tar.bz2 tar.xz ar cpio, or gz bz2 xz (one
//                               member, named after the container);
//                               MEMBER: SOURCE or SOURCE=NAME
//   mode PATH OCTAL             chmod (put it last for modes like 000)
//
// PIECE: "text" | hex:HEX | sig:NAME (the pattern of that signature) |
// zeros:N | random:N (N bytes of a fixed pseudo-random sequence) |
// copy:SOURCE | cut:N:SOURCE (its first N bytes) | base64:SOURCE (the
// content in base64, 76 columns).
// PATH and SOURCE are relative to the tree; a name starting with "@" is a
// staged file that is kept in memory for later archives and never written.
#pragma once

#include <string>
#include <vector>

#include "engine/Signatures.h"

namespace standin {

// Existing files at the described paths are replaced; nothing else under
// `root` is touched. On failure *error names the line and the reason.
bool BuildTree(const std::string& description, const std::string& root,
               const std::vector<Signature>& signatures, std::string* error);

}  // namespace standin
