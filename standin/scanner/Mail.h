// Splits a mail message or a mailbox into the parts that can carry
// something: each leaf of the MIME tree, decoded (base64, quoted-printable).
#pragma once

#include <string>
#include <vector>

namespace standin {

struct MailPart {
  std::string name;  // the attachment's file name, else "partN"; "msgN/" before it in a mailbox
  std::vector<unsigned char> data;
};

std::vector<MailPart> SplitMail(const std::string& text);

}  // namespace standin
