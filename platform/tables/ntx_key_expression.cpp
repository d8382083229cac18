#include "platform/tables/ntx_key_expression.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "platform/dates/date.h"
#include "platform/tables/table_engine.h"
#include "platform/text/decimal.h"
#include "platform/text/short_compare.h"
#include "platform/text/short_copy.h"
#include "platform/text/text.h"

namespace platform {

struct KeyExpression::Node {
  enum class Kind { kField, kLiteral, kLower, kUpper, kStr, kDtos, kConcat };
  Kind kind = Kind::kLiteral;
  int field = -1;
  std::string literal;
  int width = -1;     // STR(): -1 when not given
  int decimals = -1;  // STR(): -1 when not given
  char type = 'C';    // of the value: C, N or D, as Eval gives it
  std::vector<std::unique_ptr<Node>> args;
};

namespace {

using Node = KeyExpression::Node;

struct Value {
  char type = 'C';  // C, N, D
  std::string text;
  Decimal number;
  Date date;
  int width = 10;  // the numeric field's width and decimals, for STR() without them
  int decimals = 0;
};

class Parser {
 public:
  Parser(std::string_view text, const std::vector<DbfField>& fields) : text_(text), fields_(fields) {}

  std::unique_ptr<Node> Parse() {
    auto node = Sum();
    SkipBlanks();
    if (!node || pos_ != text_.size()) return nullptr;
    return node;
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  bool Take(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  std::unique_ptr<Node> Sum() {
    auto left = Term();
    if (!left) return nullptr;
    while (Take('+')) {
      auto right = Term();
      if (!right) return nullptr;
      auto concat = std::make_unique<Node>();
      concat->kind = Node::Kind::kConcat;
      concat->args.push_back(std::move(left));
      concat->args.push_back(std::move(right));
      left = std::move(concat);
    }
    return left;
  }
  bool Number(int* out) {
    SkipBlanks();
    std::size_t start = pos_;
    int v = 0;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])) && v < 1000) {
      v = v * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    if (pos_ == start) return false;
    *out = v;
    return true;
  }
  std::unique_ptr<Node> Term() {
    SkipBlanks();
    if (pos_ >= text_.size()) return nullptr;
    const char c = text_[pos_];
    if (c == '"' || c == '\'') {
      const std::size_t end = text_.find(c, pos_ + 1);
      if (end == std::string_view::npos) return nullptr;
      auto node = std::make_unique<Node>();
      node->literal = std::string(text_.substr(pos_ + 1, end - pos_ - 1));
      pos_ = end + 1;
      return node;
    }
    if (c == '(') {
      ++pos_;
      auto inner = Sum();
      if (!inner || !Take(')')) return nullptr;
      return inner;
    }
    std::size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
      ++pos_;
    }
    if (pos_ == start) return nullptr;
    std::string name = Upper(text_.substr(start, pos_ - start));
    // FIELD->NAME and alias->NAME name the field itself.
    SkipBlanks();
    if (text_.substr(pos_, 2) == "->") {
      pos_ += 2;
      return Term();
    }
    if (Take('(')) {
      auto node = std::make_unique<Node>();
      if (name == "LOWER") {
        node->kind = Node::Kind::kLower;
      } else if (name == "UPPER") {
        node->kind = Node::Kind::kUpper;
      } else if (name == "STR") {
        node->kind = Node::Kind::kStr;
      } else if (name == "DTOS") {
        node->kind = Node::Kind::kDtos;
      } else {
        return nullptr;
      }
      auto arg = Sum();
      if (!arg) return nullptr;
      node->args.push_back(std::move(arg));
      if (node->kind == Node::Kind::kStr && Take(',')) {
        if (!Number(&node->width)) return nullptr;
        node->decimals = 0;
        if (Take(',') && !Number(&node->decimals)) return nullptr;
      }
      if (!Take(')')) return nullptr;
      return node;
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].name == name) {
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::kField;
        node->field = static_cast<int>(i);
        return node;
      }
    }
    return nullptr;
  }

  std::string_view text_;
  const std::vector<DbfField>& fields_;
  std::size_t pos_ = 0;
};

// The bytes of field `f` in `record`; nothing when the record is too short to hold them.
std::string_view FieldBytes(const DbfField& f, std::string_view record) {
  if (static_cast<std::size_t>(f.offset + f.width) > record.size()) return {};
  return std::string_view(record.data() + f.offset, static_cast<std::size_t>(f.width));
}

Value Eval(const Node& node, const std::vector<DbfField>& fields, std::string_view record) {
  Value v;
  switch (node.kind) {
    case Node::Kind::kField: {
      const DbfField& f = fields[static_cast<std::size_t>(node.field)];
      const std::string_view raw = FieldBytes(f, record);
      if (f.type == 'N' || f.type == 'F') {
        v.type = 'N';
        v.number = Decimal::Parse(raw).value_or(Decimal());
        v.width = f.width;
        v.decimals = f.decimals;
      } else if (f.type == 'D') {
        v.type = 'D';
        v.date = Date::FromStoredText(raw);
      } else {
        v.text = std::string(raw);
        v.text.resize(static_cast<std::size_t>(f.width), ' ');
      }
      return v;
    }
    case Node::Kind::kLiteral:
      v.text = node.literal;
      return v;
    case Node::Kind::kLower:
    case Node::Kind::kUpper: {
      Value a = Eval(*node.args[0], fields, record);
      if (a.type == 'C') a.text = node.kind == Node::Kind::kLower ? Lower(a.text) : Upper(a.text);
      return a;
    }
    case Node::Kind::kStr: {
      Value a = Eval(*node.args[0], fields, record);
      const int width = node.width >= 0 ? node.width : a.width;
      const int decimals = node.decimals >= 0 ? node.decimals : a.decimals;
      v.text = a.type == 'N' ? a.number.ToFixed(width, decimals) : std::string(static_cast<std::size_t>(width), ' ');
      return v;
    }
    case Node::Kind::kDtos: {
      Value a = Eval(*node.args[0], fields, record);
      v.text = a.type == 'D' ? a.date.ToStoredText() : std::string(8, ' ');
      return v;
    }
    case Node::Kind::kConcat: {
      Value a = Eval(*node.args[0], fields, record);
      Value b = Eval(*node.args[1], fields, record);
      v.text = (a.type == 'C' ? a.text : std::string()) + (b.type == 'C' ? b.text : std::string());
      return v;
    }
  }
  return v;
}

// The type of each node's value, which follows from the fields alone.
void SetTypes(Node& node, const std::vector<DbfField>& fields) {
  for (auto& arg : node.args) SetTypes(*arg, fields);
  switch (node.kind) {
    case Node::Kind::kField: {
      const char type = fields[static_cast<std::size_t>(node.field)].type;
      node.type = type == 'N' || type == 'F' ? 'N' : type == 'D' ? 'D' : 'C';
      break;
    }
    case Node::Kind::kLower:
    case Node::Kind::kUpper:
      node.type = node.args[0]->type;
      break;
    default:
      node.type = 'C';
  }
}

// Puts `text` at out[at], cut where the key ends (`room`); returns where it stops.
std::size_t Put(std::string_view text, char* out, std::size_t at, std::size_t room) {
  const std::size_t n = std::min(text.size(), room - at);
  std::memcpy(out + at, text.data(), n);
  return at + n;
}

// STR() of a numeric field, the common piece of a key after a text field: its text written
// straight into the key, as Eval gives it. False for STR() of anything else.
bool WriteFieldNumberText(const Node& node, const std::vector<DbfField>& fields, std::string_view record, char* out,
                          std::size_t* at, std::size_t room) {
  const Node& arg = *node.args[0];
  if (arg.kind != Node::Kind::kField) return false;
  const DbfField& f = fields[static_cast<std::size_t>(arg.field)];
  if (f.type != 'N' && f.type != 'F') return false;
  const std::string_view raw = FieldBytes(f, record);
  const int width = node.width >= 0 ? node.width : f.width;
  const int decimals = node.decimals >= 0 ? node.decimals : f.decimals;
  const Decimal value = Decimal::ParseField(raw, f.decimals);
  const std::size_t size = static_cast<std::size_t>(std::max(width, 0));
  if (size <= room - *at) {
    value.WriteFixed(out + *at, width, decimals);
    *at += size;
  } else {
    // Only the part before the key's end is kept.
    std::string text(size, ' ');
    value.WriteFixed(text.data(), width, decimals);
    *at = Put(text, out, *at, room);
  }
  return true;
}

// Writes the value of a text node, as Eval would give its text, at out[at], cut where the key
// ends (`room`): the pieces go straight into place, without a text of their own. Returns where the
// value stops.
std::size_t WriteText(const Node& node, const std::vector<DbfField>& fields, std::string_view record, char* out,
                      std::size_t at, std::size_t room) {
  switch (node.kind) {
    case Node::Kind::kField: {
      const DbfField& f = fields[static_cast<std::size_t>(node.field)];
      const std::string_view raw = FieldBytes(f, record);
      if (!raw.empty()) return Put(raw, out, at, room);
      const std::size_t n = std::min(static_cast<std::size_t>(f.width), room - at);
      std::memset(out + at, ' ', n);
      return at + n;
    }
    case Node::Kind::kLiteral:
      return Put(node.literal, out, at, room);
    case Node::Kind::kLower:
    case Node::Kind::kUpper: {
      const std::size_t start = at;
      at = WriteText(*node.args[0], fields, record, out, at, room);
      if (node.kind == Node::Kind::kLower) {
        LowerInPlace(out + start, at - start);
      } else {
        UpperInPlace(out + start, at - start);
      }
      return at;
    }
    case Node::Kind::kConcat:
      for (const auto& arg : node.args) {
        if (arg->type == 'C') at = WriteText(*arg, fields, record, out, at, room);
      }
      return at;
    case Node::Kind::kStr:
      if (WriteFieldNumberText(node, fields, record, out, &at, room)) return at;
      return Put(Eval(node, fields, record).text, out, at, room);
    case Node::Kind::kDtos:
      return Put(Eval(node, fields, record).text, out, at, room);
  }
  return at;
}

// A text key of any other form written into out[0, size): its pieces, then blanks to the key's size.
void WriteTextKey(const Node& root, const std::vector<DbfField>& fields, std::string_view record, char* out,
                  std::size_t size) {
  const std::size_t end = WriteText(root, fields, record, out, 0, size);
  std::memset(out + end, ' ', size - end);
}

void CollectFields(const Node& node, std::vector<int>* out) {
  if (node.kind == Node::Kind::kField) out->push_back(node.field);
  for (const auto& arg : node.args) CollectFields(*arg, out);
}

constexpr std::size_t kMostFixedFormDigits = 18;
constexpr int kMostKeySize = 256;

// The key of a stored number that is in the fixed form writers give it: blanks (or zeros) before
// the digits, the point in its place followed by all `decimals` fraction digits, no sign, and few
// enough digits to be held exactly. Its value put into the key form gives back these very bytes,
// the blanks read "0", so the key is copied instead. False, with *key left to the caller, for any
// other text. The key's n bytes go to `out`.
bool FixedFormKey(std::string_view raw, int decimals, char* out) {
  const std::size_t n = raw.size();
  if (n == 0 || n > kMostFixedFormDigits || decimals < 0) return false;
  if (decimals > 0 && static_cast<std::size_t>(decimals) + 2 > n) return false;
  const std::size_t point = decimals > 0 ? n - static_cast<std::size_t>(decimals) - 1 : n;
  std::size_t i = 0;
  for (; i < point && raw[i] == ' '; ++i) out[i] = '0';
  for (; i < n; ++i) {
    const char c = raw[i];
    if (i == point ? c != '.' : c < '0' || c > '9') return false;
    out[i] = c;
  }
  return true;
}

bool IsTextField(const Node& node, const std::vector<DbfField>& fields) {
  if (node.kind != Node::Kind::kField) return false;
  const char type = fields[static_cast<std::size_t>(node.field)].type;
  return type != 'N' && type != 'F' && type != 'D';
}

}  // namespace

KeyExpression::KeyExpression() = default;
KeyExpression::~KeyExpression() = default;
KeyExpression::KeyExpression(KeyExpression&&) noexcept = default;
KeyExpression& KeyExpression::operator=(KeyExpression&&) noexcept = default;

bool KeyExpression::Parse(std::string_view text, const std::vector<DbfField>& fields) {
  fields_ = fields;
  Parser parser(text, fields_);
  root_ = parser.Parse();
  if (!root_) return false;
  SetTypes(*root_, fields_);
  std::size_t recordLength = 1;
  for (const DbfField& f : fields_) recordLength += static_cast<std::size_t>(f.width);
  const std::string blank(recordLength, ' ');
  Value v = Eval(*root_, fields_, blank);
  decimals_ = 0;
  if (v.type == 'N') {
    type_ = IndexKeyType::kNumeric;
    size_ = v.width;
    decimals_ = v.decimals;
  } else if (v.type == 'D') {
    type_ = IndexKeyType::kDate;
    size_ = 8;
  } else {
    type_ = IndexKeyType::kCharacter;
    size_ = static_cast<int>(v.text.size());
  }
  if (size_ < 1 || size_ > kMostKeySize) {
    root_.reset();
    return false;
  }
  readFields_.clear();
  CollectFields(*root_, &readFields_);
  plainField_ = -1;
  plainCase_ = 0;
  if (IsTextField(*root_, fields_)) {
    plainField_ = root_->field;
  } else if ((root_->kind == Node::Kind::kLower || root_->kind == Node::Kind::kUpper) &&
             IsTextField(*root_->args[0], fields_)) {
    plainField_ = root_->args[0]->field;
    plainCase_ = root_->kind == Node::Kind::kLower ? -1 : 1;
  }
  return true;
}

void KeyExpression::EvaluateInto(std::string_view record, std::string* key) const {
  if (root_ && root_->kind == Node::Kind::kField && type_ == IndexKeyType::kNumeric) {
    // A numeric field alone: its value in the numeric key form.
    const DbfField& f = fields_[static_cast<std::size_t>(root_->field)];
    const std::string_view raw = FieldBytes(f, record);
    if (raw.size() == static_cast<std::size_t>(size_)) {
      key->resize(raw.size());
      if (FixedFormKey(raw, decimals_, key->data())) return;
    }
    *key = NumericKeyBytes(Decimal::Parse(raw).value_or(Decimal()), size_, decimals_);
    if (key->empty()) *key = NumericKeyBytes(Decimal(), size_, decimals_);
    key->resize(static_cast<std::size_t>(size_), ' ');
    return;
  }
  if (root_ && plainField_ < 0 && root_->type == 'C') {
    // Any other text key: its pieces written in place.
    key->resize(static_cast<std::size_t>(size_));
    WriteTextKey(*root_, fields_, record, key->data(), key->size());
    return;
  }
  if (!root_ || plainField_ < 0) {
    *key = Evaluate(record);
    return;
  }
  // The most common key, a text field or LOWER/UPPER of one, copied straight into the key's kept
  // storage (resized, which costs nothing when the size stays): the bytes the in-place path above
  // gives, at a good deal less per key.
  const DbfField& f = fields_[static_cast<std::size_t>(plainField_)];
  const std::string_view raw = FieldBytes(f, record);
  const std::size_t width = static_cast<std::size_t>(f.width);
  key->resize(std::max(width, static_cast<std::size_t>(size_)));
  char* const out = key->data();
  if (raw.empty()) {
    std::memset(out, ' ', width);
  } else {
    std::memcpy(out, raw.data(), width);
  }
  if (plainCase_ < 0) LowerInPlace(out, width);
  if (plainCase_ > 0) UpperInPlace(out, width);
  if (width < static_cast<std::size_t>(size_)) std::memset(out + width, ' ', static_cast<std::size_t>(size_) - width);
  key->resize(static_cast<std::size_t>(size_));
}

bool KeyExpression::Gives(std::string_view record, std::string_view key, std::string* scratch) const {
  // A text field as stored, or LOWER/UPPER of one, is its own key byte for byte (its width is the
  // key's size): compared where it stands in the record, the case turned on a copy of its bytes.
  if (plainField_ >= 0 && key.size() == static_cast<std::size_t>(size_)) {
    const std::string_view raw = FieldBytes(fields_[static_cast<std::size_t>(plainField_)], record);
    if (raw.size() == key.size()) {
      if (plainCase_ == 0) return EqualShort(raw.data(), key.data(), key.size());
      char turned[kMostKeySize];
      CopyShort(turned, raw.data(), raw.size());
      if (plainCase_ < 0) LowerInPlace(turned, raw.size());
      if (plainCase_ > 0) UpperInPlace(turned, raw.size());
      return EqualShort(turned, key.data(), key.size());
    }
  }
  // A numeric field alone, stored in the fixed form: its key is that text, as EvaluateInto has it.
  if (root_ && root_->kind == Node::Kind::kField && type_ == IndexKeyType::kNumeric &&
      key.size() == static_cast<std::size_t>(size_)) {
    const std::string_view raw = FieldBytes(fields_[static_cast<std::size_t>(root_->field)], record);
    char fixed[kMostFixedFormDigits];
    if (raw.size() == key.size() && FixedFormKey(raw, decimals_, fixed)) {
      return EqualShort(fixed, key.data(), key.size());
    }
  }
  // Any other text key: written on the stack and compared there.
  if (root_ && plainField_ < 0 && root_->type == 'C' && key.size() == static_cast<std::size_t>(size_)) {
    char written[kMostKeySize];
    WriteTextKey(*root_, fields_, record, written, key.size());
    return EqualShort(written, key.data(), key.size());
  }
  EvaluateInto(record, scratch);
  return *scratch == key;
}

bool KeyExpression::SameKey(std::string_view a, std::string_view b) const {
  for (int field : readFields_) {
    const DbfField& f = fields_[static_cast<std::size_t>(field)];
    const std::size_t offset = static_cast<std::size_t>(f.offset), width = static_cast<std::size_t>(f.width);
    if (offset + width > a.size() || offset + width > b.size()) return a.size() == b.size() && a == b;
    if (a.compare(offset, width, b, offset, width) != 0) return false;
  }
  return true;
}

std::string KeyExpression::Evaluate(std::string_view record) const {
  if (!root_) return std::string(static_cast<std::size_t>(size_), ' ');
  Value v = Eval(*root_, fields_, record);
  std::string key;
  if (v.type == 'N') {
    key = NumericKeyBytes(v.number, size_, decimals_);
    // A stored value too wide for its own field cannot occur; keep the key's size regardless.
    if (key.empty()) key = NumericKeyBytes(Decimal(), size_, decimals_);
  } else if (v.type == 'D') {
    key = v.date.ToStoredText();
  } else {
    key = v.text;
  }
  key.resize(static_cast<std::size_t>(size_), ' ');
  return key;
}

}  // namespace platform
