/*
 * Tests the value type with its arrays and objects, first as heap values and then as documents,
 * whose content lies in an arena. clone_document makes such a document, and clone makes a heap
 * copy. The arena belongs to the top value: moving the top takes it along, moving a part out has
 * to copy, and a value put in becomes part of the document. Two tests run the same lookups on both
 * kinds of storage, so that the two must agree.
 */
#include "engine/value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/value_layout.h"

namespace zavrin::test {
namespace {

TEST(ObjectTest, KeepsInsertionOrderAndReplacesInPlace) {
  Object object;
  object.set("b", Value::integer(1));
  object.set("a", Value::integer(2));
  // The key is there already, so its value changes in slot 0: the result is b=3, a=2, not a=2,
  // b=3.
  object.set("b", Value::integer(3));
  ASSERT_EQ(object.size(), 2u);
  EXPECT_EQ(object.members()[0].first, "b");
  EXPECT_EQ(object.members()[0].second.as_int64(), 3);
  EXPECT_EQ(object.members()[1].first, "a");
}

TEST(ObjectTest, WideObjectsFindEveryMemberAfterGrowthAndErase) {
  Object object;
  for (int i = 0; i < 1000; ++i) object.set("k" + std::to_string(i), Value::integer(i));
  for (int i = 0; i < 1000; ++i) {
    const std::string key = "k" + std::to_string(i);
    const Value* found = object.find(key);
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(found->as_int64(), i);
    // A lookup with the hash worked out beforehand must reach the very same member, so the
    // pointers are compared.
    EXPECT_EQ(std::as_const(object).find(key, Object::key_hash(key)), found) << i;
  }
  EXPECT_EQ(std::as_const(object).find("k1000", Object::key_hash("k1000")), nullptr);
  Object narrow;
  narrow.set("a", Value::integer(1));
  // With no index to use, the hashed lookup still has to find the member, and give null for an
  // absent one.
  EXPECT_FALSE(narrow.has_index());
  EXPECT_TRUE(object.has_index());
  EXPECT_EQ(std::as_const(narrow).find("a", Object::key_hash("a")), narrow.find("a"));
  EXPECT_EQ(std::as_const(narrow).find("b", Object::key_hash("b")), nullptr);
  std::vector<std::string> doomed;
  for (int i = 0; i < 1000; i += 2) doomed.push_back("k" + std::to_string(i));
  // The even keys go, so every member left changes its position: k1 moves from 1 to 0 and k999
  // from 999 to 499. An index that kept the old positions would miss them.
  object.erase(doomed);
  ASSERT_EQ(object.size(), 500u);
  EXPECT_EQ(object.members()[0].first, "k1");
  EXPECT_EQ(object.find("k0"), nullptr);
  ASSERT_NE(object.find("k999"), nullptr);
  EXPECT_EQ(object.find("k999")->as_int64(), 999);
}

TEST(ValueTest, IntegerDigitsAreCanonicalAndSmallOnesTakeTheFastPath) {
  struct Case {
    const char* digits;
    const char* canonical;
    bool small;
  };
  // Leading zeros and the sign of zero are dropped. The small range is that of a signed 64-bit
  // integer, so 9223372036854775808 is too large by one while its negative still fits.
  const Case cases[] = {
      {"0", "0", true},
      {"-0", "0", true},
      {"007", "7", true},
      {"9223372036854775807", "9223372036854775807", true},
      {"-9223372036854775808", "-9223372036854775808", true},
      {"9223372036854775808", "9223372036854775808", false},
      {"-000123456789012345678901234567890", "-123456789012345678901234567890", false},
  };
  for (const Case& c : cases) {
    Value v = Value::integer_from_digits(c.digits);
    EXPECT_EQ(v.integer_digits(), c.canonical) << c.digits;
    EXPECT_EQ(v.is_small_integer(), c.small) << c.digits;
  }
}

TEST(ValueTest, CloneIsDeepAndMovesLeaveNull) {
  Object inner;
  inner.set("x", Value::string("y"));
  Array items;
  items.push_back(Value::object(std::move(inner)));
  items.push_back(Value::integer_from_digits("123456789012345678901234567890"));
  Value original = Value::array(std::move(items));
  Value copy = original.clone();
  ASSERT_TRUE(copy.identical(original));
  // Writes to the innermost level of the copy; a clone that shared the inner object would show "z"
  // in the original too.
  copy.as_array()[0].as_object().set("x", Value::string("z"));
  EXPECT_EQ(original.as_array()[0].as_object().find("x")->as_string(), "y");
  Value moved = std::move(original);
  EXPECT_TRUE(original.is_null());  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(moved.is_array());
}

// Values hold their strings, arrays and objects in place, so every move
// between kinds must hand the content over and leave a null behind.
TEST(ValueTest, MovesBetweenAllKindsCarryTheContentAndLeaveNull) {
  auto make = [](int kind) {
    switch (kind) {
      case 0:
        return Value::null();
      case 1:
        return Value::boolean(true);
      case 2:
        return Value::integer(-42);
      case 3:
        return Value::integer_from_digits("123456789012345678901234567890");
      case 4:
        return Value::real(-0.5);
      case 5:
        return Value::string("short");
      case 6:
        // Too long to be held in place, unlike "short", so both ways of holding a string are
        // moved.
        return Value::string(std::string(100, 'x'));
      case 7: {
        Array items;
        items.push_back(Value::string(std::string(40, 'y')));
        items.push_back(Value::integer(1));
        return Value::array(std::move(items));
      }
      // Kind 8. The check after the loops calls make(8) and counts on getting this object of 20
      // members.
      default: {
        Object object;
        for (int i = 0; i < 20; ++i) object.set("k" + std::to_string(i), Value::string(std::string(30, 'z')));
        return Value::object(std::move(object));
      }
    }
  };
  // Has to cover the cases and the default above; a new kind needs its own case and a higher
  // count, or it is left untried.
  constexpr int kKinds = 9;
  for (int to = 0; to < kKinds; ++to) {
    for (int from = 0; from < kKinds; ++from) {
      Value target = make(to);
      Value source = make(from);
      target = std::move(source);
      EXPECT_TRUE(target.identical(make(from))) << to << " <- " << from;
      EXPECT_TRUE(source.is_null()) << to << " <- " << from;  // NOLINT(bugprone-use-after-move)
    }
    Value source = make(to);
    Value constructed(std::move(source));
    EXPECT_TRUE(constructed.identical(make(to))) << to;
    EXPECT_TRUE(source.is_null()) << to;  // NOLINT(bugprone-use-after-move)
    // Compilers can warn about a self-move written outright. Through the reference it is still the
    // same object, which must keep its content and not end up null.
    Value& self = constructed;
    constructed = std::move(self);
    EXPECT_TRUE(constructed.identical(make(to))) << to;
  }
  // A wide object keeps finding its members after moves.
  Value wide = make(8);
  Value moved = std::move(wide);
  ASSERT_NE(moved.as_object().find("k19"), nullptr);
  EXPECT_EQ(moved.as_object().find("k19")->as_string(), std::string(30, 'z'));
}

TEST(ValueTest, MoveAssigningAChildIntoItsParentIsSafe) {
  Array items;
  items.push_back(Value::string("child"));
  Value parent = Value::array(std::move(items));
  // The source lies in the array that this assignment replaces, so the content has to be taken out
  // before the old array goes.
  parent = std::move(parent.as_array()[0]);
  ASSERT_TRUE(parent.is_string());
  EXPECT_EQ(parent.as_string(), "child");
}

// ---- where values are held ----------------------------------------------------

// Lengths on both sides of what a value holds in place (14 bytes) and what
// a key holds in place (7), zero bytes included.
const std::size_t kTextLengths[] = {0, 1, 6, 7, 8, 9, 13, 14, 15, 16, 23, 100};

std::string text_of_length(std::size_t length, char fill) {
  std::string text(length, fill);
  // The zero byte in the middle, index 3 for length 6, shows up code that stops at a terminator.
  // Lengths up to 2 have none.
  if (length > 2) text[length / 2] = '\0';
  return text;
}

TEST(ValueStorageTest, StringsAndKeysOfEveryLengthRoundTripOnTheHeapAndInADocument) {
  for (std::size_t length : kTextLengths) {
    const std::string text = text_of_length(length, 'a');
    Object object;
    object.set(text, Value::string(text));
    // For length 0 both keys are empty, so this replaces the string and leaves one member that
    // holds the integer 0.
    object.set(text_of_length(length, 'b'), Value::integer(static_cast<std::int64_t>(length)));
    const Value heap = Value::object(std::move(object));
    const Value document = heap.clone_document();
    for (const Value* value : {&heap, &document}) {
      const Object& members = value->as_object();
      ASSERT_EQ(members.size(), length == 0 ? 1u : 2u) << length;
      EXPECT_EQ(members.members()[0].first, text) << length;
      EXPECT_EQ(members.members()[0].first.size(), length);
      ASSERT_NE(members.find(text), nullptr) << length;
      // At length 0 the member is that integer, for which as_string is expected to give an empty
      // text.
      EXPECT_EQ(members.find(text)->as_string(), length == 0 ? std::string_view() : std::string_view(text));
      // A key one byte longer or shorter is another key.
      EXPECT_EQ(members.find(text + "a"), nullptr) << length;
      // substr(1) of an empty string throws std::out_of_range.
      if (length > 0) {
        EXPECT_EQ(members.find(text.substr(1)), nullptr) << length;
      }
    }
    EXPECT_TRUE(document.identical(heap)) << length;
    Value moved = Value::string(text);
    Value taken(std::move(moved));
    EXPECT_EQ(taken.as_string(), text) << length;
  }
}

// Index entries are one, two or four bytes wide depending on the capacity:
// sizes on both sides of each width and of the index itself.
TEST(ValueStorageTest, ObjectsOfEverySizeFindEveryMemberOnTheHeapAndInADocument) {
  for (std::size_t size : {11u, 12u, 13u, 254u, 255u, 256u, 65534u, 65535u, 65536u}) {
    Object object;
    for (std::size_t i = 0; i < size; ++i) object.set("member" + std::to_string(i), Value::integer(1));
    const Value heap = Value::object(std::move(object));
    const Value document = heap.clone_document();
    const Value copy = document.clone();
    for (const Value* value : {&heap, &document, &copy}) {
      const Object& members = value->as_object();
      for (std::size_t i = 0; i < size; ++i) {
        const std::string key = "member" + std::to_string(i);
        // Stops at the first miss, where up to 65536 members could each report one.
        ASSERT_NE(members.find(key), nullptr) << size << " " << key;
        ASSERT_EQ(members.find(key, Object::key_hash(key)), members.find(key)) << size << " " << key;
        ASSERT_EQ(members.position(key), i) << size;
      }
      EXPECT_EQ(members.find("member" + std::to_string(size)), nullptr) << size;
    }
  }
}

// A small document with an object, an array and a long string.
Value small_document() {
  Object row;
  row.set("id", Value::integer(7));
  // Past the 14 bytes held in place, so the text lies outside the value itself; the test that
  // moves a part out depends on this.
  row.set("name", Value::string("a name longer than fourteen bytes"));
  Array list;
  list.push_back(Value::integer(1));
  row.set("list", Value::array(std::move(list)));
  row.set("empty", Value::array());
  // The heap object is a temporary and goes at the end of this statement; the returned document
  // has to stand on its own.
  return Value::object(std::move(row)).clone_document();
}

TEST(ValueStorageTest, ADocumentGrowsAndShrinksThroughItsContainers) {
  Value document = small_document();
  Object& object = document.as_object();
  for (int i = 0; i < 100; ++i)
    object.set("long member name " + std::to_string(i), Value::string(std::string(20, 'v')));
  // Lengths run from 0 to 29, across the 14 bytes held in place, and the array grows from 1 item
  // to 301.
  for (int i = 0; i < 300; ++i)
    object.find("list")->as_array().push_back(Value::string(std::string(i % 30, 'w')));
  object.find("empty")->as_array().push_back(Value::integer(5));
  object.set("id", Value::string("replaced by a long string value"));
  std::vector<std::string> doomed;
  // Picks 0, 3 and so on up to 99: 34 names to erase, 66 to keep.
  for (int i = 0; i < 100; i += 3) doomed.push_back("long member name " + std::to_string(i));
  object.erase(doomed);
  for (int i = 0; i < 100; ++i) {
    const Value* found = object.find("long member name " + std::to_string(i));
    EXPECT_EQ(found == nullptr, i % 3 == 0) << i;
  }
  const Array& list = object.find("list")->as_array();
  ASSERT_EQ(list.size(), 301u);
  EXPECT_EQ(list[0].as_int64(), 1);
  // Item 0 was there before, so item 300 comes from i = 299 and has 299 % 30 = 29 letters.
  EXPECT_EQ(list[300].as_string(), std::string(299 % 30, 'w'));
  EXPECT_EQ(object.find("empty")->as_array()[0].as_int64(), 5);
  EXPECT_EQ(object.find("id")->as_string(), "replaced by a long string value");
  EXPECT_EQ(object.members()[0].first, "id");
}

TEST(ValueStorageTest, OnlyTheTopOfADocumentReportsItsMemory) {
  Value document = small_document();
  EXPECT_GT(document.document_memory(), 0u);
  EXPECT_EQ(document.as_object().find("list")->document_memory(), 0u);
  // clone gives a heap value, which has no arena to report.
  EXPECT_EQ(document.clone().document_memory(), 0u);
  EXPECT_EQ(Value::string("x").document_memory(), 0u);
}

TEST(ValueStorageTest, MovingAPartOutOfADocumentLeavesACopyThatOutlivesIt) {
  Value document = small_document();
  // The arena belongs to the top, so a part cannot take its storage along: the move makes a copy,
  // and the source keeps its content.
  Value name(std::move(*document.as_object().find("name")));
  Value list;
  list = std::move(*document.as_object().find("list"));
  // The document is left as it was.
  EXPECT_EQ(document.as_object().find("name")->as_string(), "a name longer than fourteen bytes");
  document = Value();
  // Under the address sanitizer a copy still pointing into the freed
  // arena would be reported here.
  EXPECT_EQ(name.as_string(), "a name longer than fourteen bytes");
  ASSERT_EQ(list.as_array().size(), 1u);
  list.as_array().push_back(Value::integer(2));
  EXPECT_EQ(list.as_array()[1].as_int64(), 2);
}

TEST(ValueStorageTest, TheTopOfADocumentMovesWithItsArena) {
  Value document = small_document();
  const std::size_t memory = document.document_memory();
  Value moved(std::move(document));
  EXPECT_TRUE(document.is_null());  // NOLINT(bugprone-use-after-move)
  // The same figure after the move: the arena went along with the value.
  EXPECT_EQ(moved.document_memory(), memory);
  Value assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned.document_memory(), memory);
  EXPECT_EQ(assigned.as_object().find("id")->as_int64(), 7);
}

TEST(ValueStorageTest, ValuesPutIntoADocumentBelongToItAfterwards) {
  Value document = small_document();
  Array& list = document.as_object().find("list")->as_array();
  // Another document is taken over whole; a heap value is copied in.
  list.push_back(small_document());
  Array heap;
  heap.push_back(Value::string("a heap string, longer than inline"));
  // Goes in at the front, so the list becomes the heap array, 1, the adopted document; that is why
  // the last is read at index 2 below.
  list.insert(list.begin(), Value::array(std::move(heap)));
  document.as_object().set("other", small_document());
  Value detached = std::move(document);
  EXPECT_EQ(detached.as_object().find("list")->as_array()[0].as_array()[0].as_string(),
            "a heap string, longer than inline");
  const Value& adopted = detached.as_object().find("list")->as_array()[2];
  EXPECT_EQ(adopted.as_object().find("name")->as_string(), "a name longer than fourteen bytes");
  // The adopted document keeps growing inside its new owner.
  Value& other = *detached.as_object().find("other");
  other.as_object().set("added", Value::string("added to an adopted document"));
  EXPECT_EQ(other.as_object().find("added")->as_string(), "added to an adopted document");
  // Once adopted it is a part and no longer a top, so it reports nothing.
  EXPECT_EQ(other.document_memory(), 0u);
}

TEST(ValueStorageTest, SlotsOfADocumentTakeScalarsAndValuesOfTheSameDocument) {
  Value document = small_document();
  Object& object = document.as_object();
  *object.find("id") = Value::string("short");
  object.value_at(object.position("name")) = Value::real(0.5);
  Array& list = object.find("list")->as_array();
  list[0] = Value::boolean(true);
  // Within the document: no copy, and the moved-from slot is null.
  *object.find("empty") = std::move(*object.find("list"));
  EXPECT_EQ(object.find("id")->as_string(), "short");
  EXPECT_EQ(object.find("name")->as_real(), 0.5);
  // A move inside one document leaves null, unlike a move out of it, which leaves the source as it
  // was.
  EXPECT_TRUE(object.find("list")->is_null());
  ASSERT_TRUE(object.find("empty")->is_array());
  EXPECT_TRUE(object.find("empty")->as_array()[0].as_bool());
  // A moved-from slot takes a value again.
  *object.find("list") = Value::integer(3);
  EXPECT_EQ(object.find("list")->as_int64(), 3);
}

TEST(ValueStorageTest, CapacitiesBeyondTwentyThreeBitsRoundUpToAPowerOfTwo) {
  // Below 0x800000 a capacity is held exactly, so 0x7FFFFF comes back as 0x7FFFFF; from there on
  // it may come back larger, but not smaller than what was wanted.
  for (std::size_t wanted : {0u, 1u, 12u, 0x7FFFFFu, 0x800000u, 0x800001u, 0x1234567u, 0x80000000u}) {
    const std::size_t held = ValueLayout::representable_capacity(wanted);
    EXPECT_GE(held, wanted);
    ValueBits bits{};
    // Stores the rounded figure, since the one wanted may have no exact form in the bits.
    ValueLayout::set_capacity(bits, held);
    EXPECT_EQ(ValueLayout::capacity(bits), held) << wanted;
    if (wanted < 0x800000u) {
      EXPECT_EQ(held, wanted);
    }
  }
}

}  // namespace
}  // namespace zavrin::test
