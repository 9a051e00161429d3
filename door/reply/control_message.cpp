/*
 * Recognises control replies and applies ADD or DROP to the caller's conference selection.
 * ControlCommandOf reads the To and subject fields straight from the header bytes, trimmed and
 * upper-cased. TestControlMessage checks that the conference is usable and builds SelectionRules
 * from the session for ADD. It then rewrites the caller's OSUSER.DAT record when the command asks
 * for it. AddConference and DropConference change only the DoorUser in memory.
 */
#include "door/reply/control_message.hpp"

#include <string>
#include <vector>

#include "platform/ascii_case.hpp"

namespace ostrel {

namespace {

// Blanks and control characters removed at both ends, in capitals.
std::string Treated(std::string_view field) {
  while (!field.empty() && static_cast<unsigned char>(field.front()) <= ' ') field.remove_prefix(1);
  while (!field.empty() && static_cast<unsigned char>(field.back()) <= ' ') field.remove_suffix(1);
  // Any byte at or below ' ' counts as blank, so NULs and tabs padding a field are removed too.
  return UpperCase(field);
}

std::string_view RawField(const QwkHeader& reply, std::size_t offset) {
  return {reinterpret_cast<const char*>(reply.bytes.data() + offset), QwkHeader::kNameSize};
}

// The subject's words; a blank is the only separator.
std::vector<std::string> SubjectWords(std::string_view subject) {
  std::vector<std::string> words;
  std::string word;
  // A run of blanks gives no empty words: "ADD   Y" yields "ADD" and "Y".
  for (char c : subject) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

bool BoardUsable(const BoardTable& boards, int board) {
  return IsBoardNumber(board) && boards[board].Defined();
}

}  // namespace

ControlCommand ControlCommandOf(const QwkHeader& reply) {
  const std::string to = Treated(RawField(reply, QwkHeader::kToOffset));
  if (to != "OSTREL" && to != "QMAIL") return ControlCommand::kNone;
  const std::string subject = Treated(RawField(reply, QwkHeader::kSubjectOffset));
  // This is a prefix test, so a subject such as "ADDITION" or "DROPPED" counts as well.
  if (subject.starts_with("ADD")) return ControlCommand::kAdd;
  if (subject.starts_with("DROP")) return ControlCommand::kDrop;
  return ControlCommand::kNone;
}

bool AddConference(DoorUser& user, int board, std::string_view subject,
                   const SelectionRules& rules) {
  const BoardAccessResult access = CheckBoardAccess(rules.boards, board, rules.caller);
  const bool required = rules.config.IsRequiredConf(board);
  const bool defined = BoardUsable(rules.boards, board);

  user.SetSelected(board, access.MayRead);
  // For "ADD" there is one word, so AllMail is on and PersonalOnly off. "ADD Y" turns PersonalOnly
  // on and AllMail off. "ADD X" leaves both off.
  if (access.MayRead && !required && defined) {
    const std::vector<std::string> words = SubjectWords(subject);
    const std::string second = words.size() > 1 ? UpperCase(words[1]) : "";
    user.SetAllMail(board, false);
    user.SetPersonalOnly(board, false);
    if (second == "Y") user.SetPersonalOnly(board, true);
    if (second == "A" || words.size() == 1) user.SetAllMail(board, true);
  } else {
    user.SetSelected(board, false);
  }

  // A caller whose security level is below the board's read security ends deselected, even when
  // MayRead was true.
  if (defined && rules.boards[board].read_security > rules.caller.security_level) {
    user.SetSelected(board, false);
  }
  if (!access.MayRead) user.SetSelected(board, false);
  // This comes last so a required conference stays selected with all mail whatever the steps above
  // did. PersonalOnly is not touched here.
  if (required) {
    user.SetSelected(board, true);
    user.SetAllMail(board, true);
  }
  return true;
}

bool DropConference(DoorUser& user, int board, const DoorConfig& config) {
  if (config.IsRequiredConf(board)) return false;
  user.SetSelected(board, false);
  return true;
}

bool TestControlMessage(Session& session, const QwkHeader& reply) {
  const ControlCommand command = ControlCommandOf(reply);
  if (command == ControlCommand::kNone) return false;
  const int board = reply.ConfNumber();
  // A conference the board does not have is never written into the
  // caller's record.
  if (!BoardUsable(session.boards, board)) return false;

  bool write = false;
  if (command == ControlCommand::kAdd) {
    const SelectionRules rules{session.config, session.boards, session.Access()};
    write = AddConference(session.user, board, RawField(reply, QwkHeader::kSubjectOffset), rules);
  } else {
    write = DropConference(session.user, board, session.config);
  }
  // AddConference always asks for the write. DropConference does not for a required conference,
  // which still counts as a control message.
  if (write) DoorUserFile(session.user_file_path).Rewrite(session.user_index, session.user);
  return true;
}

}  // namespace ostrel
