#include "db/document_from_bson.h"

#include <iterator>
#include <tuple>
#include <utility>

#include "db/bson_walker.h"

namespace db {
namespace {

// Gathering space is kept from one container to the next, unless a very
// large one made it grow: then it goes, rather than stay for the rest of the
// result.
template <class Gathered>
void EmptyForNext(Gathered& gathered) {
  constexpr std::size_t kKeptCapacity = 1024;
  if (gathered.capacity() > kKeptCapacity) {
    Gathered().swap(gathered);
  } else {
    gathered.clear();
  }
}

// Frees a value from the leaves up. nlohmann::basic_json takes every
// nonempty map or list apart through a heap-allocated stack of its own,
// made for trees of any depth; converted documents are at most
// kMaxBsonDepth levels deep, so recursion does (past that, the rest is left
// to the destructor).
void FreeLeavesFirst(Document& value, int depth) {
  if (depth > kMaxBsonDepth) return;
  if (value.is_object()) {
    Document::object_t& members = value.get_ref<Document::object_t&>();
    for (auto& member : members) FreeLeavesFirst(member.second, depth + 1);
    members.clear();
  } else if (value.is_array()) {
    Document::array_t& elements = value.get_ref<Document::array_t&>();
    for (Document& element : elements) FreeLeavesFirst(element, depth + 1);
    elements.clear();
  }
}

// The map of one member, which needs no sorting: most "$" maps.
Document::object_t OneMember(Document::object_t::value_type& member) {
  Document::object_t map;
  map.emplace(std::move(member.first), std::move(member.second));
  return map;
}

}  // namespace

void BsonConverter::Open(bool object) {
  if (levels_.size() == open_) levels_.emplace_back();
  Level& level = levels_[open_++];
  level.object = object;
  level.members.clear();
  level.elements.clear();
}

void BsonConverter::Put(Document&& value) {
  if (open_ == 0) {
    document_ = std::move(value);
    return;
  }
  Level& level = levels_[open_ - 1];
  if (level.object) {
    level.members.back().second.swap(value);
  } else {
    level.elements.push_back(std::move(value));
  }
}

void BsonConverter::StartObject() {
  Open(true);
}

// The member is made at once, its value null until the value comes, which
// then takes its place.
void BsonConverter::Key(std::string_view key) {
  levels_[open_ - 1].members.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                                          std::forward_as_tuple());
}

// The members were gathered in stored order and are sorted once, later
// duplicates replacing earlier values.
void BsonConverter::EndObject() {
  Level& level = levels_[--open_];
  Document object(level.members.size() == 1 ? OneMember(level.members.back())
                                            : Document::object_t::FromMembers(level.members));
  EmptyForNext(level.members);
  Put(std::move(object));
}

void BsonConverter::StartArray() {
  Open(false);
}

void BsonConverter::EndArray() {
  Level& level = levels_[--open_];
  Document list(Document::array_t(std::make_move_iterator(level.elements.begin()),
                                  std::make_move_iterator(level.elements.end())));
  EmptyForNext(level.elements);
  Put(std::move(list));
}

void BsonConverter::String(std::string_view text) {
  Put(Document(text));
}

void BsonConverter::Number(double value) {
  Put(Document(value));
}

void BsonConverter::Bool(bool value) {
  Put(Document(value));
}

void BsonConverter::Null() {
  Put(Document(nullptr));
}

void BsonConverter::Binary(std::span<const std::uint8_t> bytes) {
  Put(Document::binary(Document::binary_t::container_type(bytes.begin(), bytes.end())));
}

Result<Document> BsonConverter::Convert(const bson_t& bson) {
  open_ = 0;
  // The walker of EmitBsonEvents, calling this converter directly.
  const WalkOutcome told = BsonWalker<BsonConverter>(*this).Walk(bson);
  if (told != WalkOutcome::kOk) return StatusOf(told);
  return std::move(document_);
}

void BsonConverter::Release(Document& document) {
  FreeLeavesFirst(document, 1);
}

Result<Document> DocumentFromBson(const bson_t& bson) {
  return BsonConverter().Convert(bson);
}

}  // namespace db
