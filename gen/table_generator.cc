/*
 * Makes game tables out of seeds alone, with values chosen to strain a reader, writer or diff:
 * huge integers, non-finite reals, escapes, missing identifiers. generate_table() puts a few fixed
 * members and a Config object first, then one array per row kind, filled either to a row count or
 * to a share of a byte target. make_row() gives each row a generator of its own, which the row
 * builder draws from in a fixed order. Inserting a draw in a builder therefore changes the rest of
 * that row but no other row.
 */
#include "gen/table_generator.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "gen/rng.h"
#include "gen/table_text.h"

namespace zavrin::gen {
namespace {

// ---- Word pools ----------------------------------------------------------

constexpr std::array<std::string_view, 12> kPrefixes = {"불꽃의",   "얼음의", "고대",   "전설의",
                                                        "저주받은", "빛나는", "그림자", "수호자의",
                                                        "용의",     "바람의", "천둥의", "심연의"};
// The pools are drawn from at random, so adding, removing or reordering words changes the output
// of existing seeds.
constexpr std::array<std::string_view, 8> kMaterials = {"강철", "미스릴", "흑요석", "가죽",
                                                        "비단", "뼈",     "수정",   "황금"};
constexpr std::array<std::string_view, 12> kBases = {"검",   "도끼", "활",   "지팡이", "반지", "목걸이",
                                                     "투구", "장화", "장갑", "방패",   "물약", "두루마리"};
constexpr std::array<std::string_view, 6> kCategories = {"weapon",     "armor",    "accessory",
                                                         "consumable", "material", "quest"};
constexpr std::array<std::string_view, 6> kEnglishBases = {"sword", "axe", "bow", "staff", "ring", "helm"};
constexpr std::array<std::string_view, 10> kSentences = {
    "착용 시 공격력이 증가합니다.",
    "적에게 화염 피해를 입힙니다.",
    "희귀한 재료로 만들어졌습니다.",
    "상점에서 구매할 수 없습니다.",
    "치명타 확률이 소폭 상승합니다.",
    "이동 속도가 느려집니다.",
    "던전 보스가 낮은 확률로 떨어뜨립니다.",
    "\"전설\" 등급 장비와 함께 사용하면 효과가 두 배가 됩니다.",
    "강화 단계: +3 / 최대 +15",
    "주의: 거래 불가 아이템입니다.",
};
constexpr std::array<std::string_view, 8> kClasses = {"warrior", "knight", "archer", "mage",
                                                      "priest",  "rogue",  "shaman", "berserker"};
// Must keep eight entries, as kClasses must: string_array() takes pools of exactly that size.
constexpr std::array<std::string_view, 8> kTags = {"melee",    "ranged", "rare", "event",
                                                   "tradable", "bound",  "pvp",  "set"};
constexpr std::array<std::string_view, 6> kEffects = {"burn", "freeze", "poison", "stun", "heal", "shield"};
constexpr std::array<std::string_view, 6> kSchools = {"fire", "ice", "lightning", "holy", "shadow", "nature"};
constexpr std::array<std::string_view, 8> kSkillNames = {
    "화염구", "얼음 화살", "연쇄 번개", "치유의 빛", "그림자 걸음", "대지 강타", "수호의 외침", "독안개"};
constexpr std::array<std::string_view, 8> kMonsterNames = {"고블린 전사", "해골 궁수", "늪지 트롤",
                                                           "화염 정령",   "서리 늑대", "동굴 거미",
                                                           "타락한 기사", "고대 골렘"};
constexpr std::array<std::string_view, 6> kPatterns = {"melee",  "charge", "ranged",
                                                       "summon", "flee",   "enrage"};
constexpr std::array<std::string_view, 6> kQuestSteps = {"마을 촌장과 대화하기",  "늑대 가죽 10개 모으기",
                                                         "동굴 깊은 곳 조사하기", "잃어버린 반지 찾기",
                                                         "고블린 우두머리 처치",  "보상 받기"};
constexpr std::array<std::string_view, 6> kUiSections = {"BUTTON", "TOOLTIP", "DIALOG",
                                                         "MENU",   "ERROR",   "NOTICE"};
// Paired by position with kUiEnglish: string_row() uses one index for both, so the two lists must
// keep the same length and order.
constexpr std::array<std::string_view, 8> kUiKorean = {"확인",
                                                       "취소",
                                                       "정말 삭제하시겠습니까?",
                                                       "인벤토리가 가득 찼습니다.",
                                                       "서버에 연결할 수 없습니다.",
                                                       "레벨이 부족합니다.",
                                                       "새로운 퀘스트가 있습니다!",
                                                       "길드 초대를 수락했습니다."};
constexpr std::array<std::string_view, 8> kUiEnglish = {"OK",
                                                        "Cancel",
                                                        "Delete for good?",
                                                        "Inventory is full.",
                                                        "Cannot reach the server.",
                                                        "Level too low.",
                                                        "A new quest is available!",
                                                        "Guild invitation accepted."};

// Localisation members: the seven the diff never looks at.
struct Localised {
  // Texts at the same position mean the same thing in each language (sword, staff, potion, ring),
  // because a row uses one position for all its languages.
  std::string_view key;
  std::array<std::string_view, 4> texts;
};
constexpr std::array<Localised, 7> kLocalised = {{
    {"zhCN", {"钢铁之剑", "火焰法杖", "治疗药水", "古代戒指"}},
    {"jaJP", {"鋼の剣", "炎の杖", "回復薬", "古代の指輪"}},
    {"ruRU", {"Стальной меч", "Посох пламени", "Зелье лечения", "Древнее кольцо"}},
    {"esES", {"Espada de acero", "Bastón de llamas", "Poción curativa", "Anillo antiguo"}},
    {"plPL", {"Stalowy miecz", "Kostur płomieni", "Mikstura leczenia", "Starożytny pierścień"}},
    {"itIT", {"Spada d'acciaio", "Bastone di fiamme", "Pozione curativa", "Anello antico"}},
    {"zhTW", {"鋼鐵之劍", "火焰法杖", "治療藥水", "古代戒指"}},
}};

// ---- Building blocks -----------------------------------------------------

std::string padded(std::size_t n, int width) {
  // The width is a minimum: 42 at width 5 gives "00042", while 1000000 keeps its seven digits, so
  // the high indices of mod rows still give distinct keys. 32 bytes hold the 20 digits of the
  // largest 64-bit number.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*zu", width, n);
  return buf;
}

// The parts are views, so temporaries such as padded(...) may be passed: they live until the call
// has copied them. Draws written inside the braces run left to right, which fixes their order on
// every compiler.
std::string concat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) s += p;
  return s;
}

Value str(std::string_view s) { return Value::string(std::string(s)); }
Value num(std::int64_t i) { return Value::integer(i); }
Value real(double d) { return Value::real(d); }

// Builds an object member by member; keys are distinct by construction.
class Members {
 public:
  Members& add(std::string_view key, Value v) {
    object_.set(std::string(key), std::move(v));
    return *this;
  }
  // Moves the object out, so it is the last call on a builder.
  Value done() { return Value::object(std::move(object_)); }

 private:
  Object object_;
};

// The reals a data team types: fractions, percentages, two decimals, tiny
// and huge magnitudes, negatives, and now and then a computed full-precision
// value.
double typed_real(Rng& rng) {
  // Cases 0 to 5 get one roll in eight each; 6 and 7 both fall to the default, so a quarter of the
  // values have two decimals.
  switch (rng.below(8)) {
    case 0:
      return static_cast<double>(rng.between(1, 7)) / 4;  // 0.25, 0.5, 1.75
    case 1:
      return static_cast<double>(rng.between(1, 99)) / 100;  // 0.05
    case 2:
      return static_cast<double>(rng.between(1, 99)) / 100000;  // 1e-05, 0.00023
    case 3:
      return static_cast<double>(rng.between(10, 99)) * 1e+19;  // 1.5e+20
    case 4:
      return -static_cast<double>(rng.between(1, 500)) / 10;  // -0.1, -12.5
    case 5:
      // Left unrounded on purpose of precision: a writer has to print enough digits for the value
      // to read back the same.
      return rng.unit() * 1000;  // 17 significant digits
    default:
      return std::round(rng.unit() * 100000) / 100;  // 123.45
  }
}

// An integer beyond 64 bits, as serials and hashes in some tables are.
Value big_integer(Rng& rng) {
  // Starting from 1 to 9 rules out a leading zero, which JSON forbids.
  std::string digits = std::to_string(rng.between(1, 9));
  // Twenty digits at the least, one more than the largest int64 has.
  const auto length = rng.between(20, 30);
  while (static_cast<std::int64_t>(digits.size()) < length) digits += static_cast<char>('0' + rng.below(10));
  // Added after the digits are counted, so the sign does not shorten the number.
  if (rng.chance(0.2)) digits.insert(digits.begin(), '-');
  return Value::integer_from_digits(digits);
}

// Between 2^63 and 2^64: no longer an int64, still a uint64.
Value unsigned_hash(Rng& rng) {
  // Setting the top bit keeps the value at 2^63 or above whatever is drawn. It goes through text
  // because Value::integer() is given signed 64-bit numbers here.
  const std::uint64_t h = (1ULL << 63) | rng.next();
  return Value::integer_from_digits(std::to_string(h));
}

std::string korean_name(Rng& rng) {
  std::string name = concat({rng.pick(kPrefixes), " ", rng.pick(kMaterials), " ", rng.pick(kBases)});
  if (rng.chance(0.3)) name += " +" + std::to_string(rng.between(1, 15));
  // One of the two symbols takes three bytes in UTF-8, the other four, being outside the Basic
  // Multilingual Plane.
  if (rng.chance(0.02)) name += rng.chance(0.5) ? " ⭐" : " 🔥";
  return name;
}

std::string description(Rng& rng) {
  std::string text(rng.pick(kSentences));
  // Zero to two further sentences. The line breaks between them, and the tab below, are characters
  // JSON strings must escape.
  const auto more = rng.below(3);
  for (std::uint64_t i = 0; i < more; ++i) {
    text += rng.chance(0.3) ? "\n" : " ";
    text += rng.pick(kSentences);
  }
  if (rng.chance(0.02)) text += "\t(이벤트)";
  return text;
}

void add_localised(Members& row, Rng& rng, double share) {
  // Drawn once for the row, so the languages that are added agree on what they name, and drawn
  // even if none is added.
  const auto which = rng.below(4);
  for (const Localised& loc : kLocalised) {
    if (rng.chance(share)) row.add(loc.key, str(loc.texts[which]));
  }
}

Value string_array(Rng& rng, const std::array<std::string_view, 8>& pool, std::uint64_t max_count) {
  Array items;
  // below() excludes its bound, hence the + 1: a maximum of 3 gives 0 to 3 entries. The same word
  // can come up twice.
  const auto n = rng.below(max_count + 1);
  for (std::uint64_t i = 0; i < n; ++i) items.push_back(str(rng.pick(pool)));
  return Value::array(std::move(items));
}

// ---- Rows ------------------------------------------------------------------

Value item_row(Rng& rng, std::size_t index) {
  // Drawn before anything else because the key, icon and model all repeat it.
  const std::string_view category = rng.pick(kCategories);
  Members row;
  // Key is missing from about three rows in ten and name from two in ten, while id is present in
  // each row, so matching items has to cope with rows that differ in their identifiers.
  if (rng.chance(0.7)) row.add("Key", str(concat({"item_", category, "_", padded(index, 5)})));
  row.add("id", num(100000 + static_cast<std::int64_t>(index)));
  if (rng.chance(0.8)) row.add("name", str(korean_name(rng)));
  row.add("category", str(category));
  row.add("grade", num(rng.between(0, 5)));
  row.add("level", num(rng.between(1, 80)));
  const auto price = rng.between(10, 500000);
  row.add("price", num(price));
  // Integer division drops the remainder: a price of 1003 sells for 250.
  row.add("sellPrice", num(price / 4));
  row.add("weight", real(static_cast<double>(rng.between(1, 300)) / 10));
  const bool stackable = rng.chance(0.4);
  row.add("stackable", Value::boolean(stackable));
  row.add("maxStack", num(stackable ? 999 : 1));
  // Puts a double slash inside a string, which a reader that accepts comments must not take for
  // the start of one.
  row.add("icon",
          str(concat({"https://cdn.zavrin.example/icons/", category, "/", padded(index, 5), ".png"})));
  row.add("model", rng.chance(0.3) ? Value::null()
                                   : str(concat({"models/", category, "/", rng.pick(kEnglishBases), "_",
                                                 std::to_string(index), ".mdl"})));
  Members stats;
  stats.add("atk", num(rng.between(0, 900)));
  stats.add("def", num(rng.between(0, 600)));
  stats.add("critRate", real(static_cast<double>(rng.between(0, 30)) / 100));
  stats.add("critDamage", real(1.5 + static_cast<double>(rng.between(0, 10)) / 4));
  if (rng.chance(0.3)) stats.add("moveSpeed", real(-static_cast<double>(rng.between(1, 20)) / 100));
  // Values from 0.00001 to 0.00009, small enough that some writers switch to exponent form.
  if (rng.chance(0.2)) stats.add("hpRegen", real(static_cast<double>(rng.between(1, 9)) / 100000));
  row.add("stats", stats.done());
  Members requirements;
  requirements.add("level", num(rng.between(1, 80)));
  requirements.add("classes", string_array(rng, kClasses, 3));
  row.add("requirements", requirements.done());
  row.add("tags", string_array(rng, kTags, 4));
  Array drops;
  // The count is drawn once, in the loop's first clause; the loops below that count down work the
  // same way.
  for (auto n = rng.between(1, 4); n > 0; --n) drops.push_back(real(typed_real(rng)));
  row.add("dropRates", Value::array(std::move(drops)));
  Array effects;
  for (auto n = rng.below(3); n > 0; --n) {
    Members effect;
    effect.add("type", str(rng.pick(kEffects)));
    effect.add("value", num(rng.between(-50, 500)));
    effect.add("duration", real(static_cast<double>(rng.between(0, 40)) / 2));
    effect.add("chance", real(typed_real(rng)));
    effects.push_back(effect.done());
  }
  row.add("effects", Value::array(std::move(effects)));
  row.add("desc", str(description(rng)));
  add_localised(row, rng, 0.5);
  if (rng.chance(0.05)) row.add("serial", big_integer(rng));
  if (rng.chance(0.05)) row.add("hash", unsigned_hash(rng));
  // Reaches about 9.9e+38 at most: beyond a float, well within a double.
  if (rng.chance(0.03)) row.add("power", real(typed_real(rng) * 1e+18));
  // Needs more than 32 bits, yet is exact both as an int64 and as a double.
  row.add("createdAt", num(1600000000000 + rng.between(0, 200000000000)));
  row.add("enabled", Value::boolean(rng.chance(0.95)));
  // Present with null in some rows and absent in the others, two cases a diff has to tell apart.
  if (rng.chance(0.2)) row.add("removedAt", Value::null());
  return row.done();
}

Value skill_row(Rng& rng, std::size_t index) {
  const std::string_view school = rng.pick(kSchools);
  Members row;
  row.add("Key", str(concat({"skill_", school, "_", padded(index, 4)})));
  row.add("name", str(rng.pick(kSkillNames)));
  row.add("school", str(school));
  row.add("cooldown", real(static_cast<double>(rng.between(5, 600)) / 10));
  row.add("manaCost", num(rng.between(0, 400)));
  row.add("range", real(static_cast<double>(rng.between(0, 60)) / 2));
  row.add("castTime", real(static_cast<double>(rng.between(0, 12)) / 4));
  double crit = 1.5;
  if (rng.chance(0.01)) crit = std::numeric_limits<double>::infinity();
  // Drawn whether or not the line above hit, and wins if both do. Neither value exists in standard
  // JSON.
  if (rng.chance(0.005)) crit = std::numeric_limits<double>::quiet_NaN();
  row.add("critMultiplier", real(crit));
  Array levels;
  const std::int64_t level_count = rng.between(1, 5);
  for (std::int64_t level = 1; level <= level_count; ++level) {
    Members step;
    step.add("level", num(level));
    // The roll is multiplied by the level, so 200 at level 3 gives 600. Each level rolls afresh,
    // so damage can still fall from one level to the next.
    step.add("damage", num(rng.between(10, 2000) * level));
    step.add("coef", real(static_cast<double>(rng.between(10, 200)) / 100));
    // A real is drawn only when the member is not null, so the number of draws differs from step
    // to step.
    step.add("bonus", rng.chance(0.5) ? Value::null() : real(typed_real(rng)));
    levels.push_back(step.done());
  }
  row.add("levels", Value::array(std::move(levels)));
  Array flags;
  for (int i = 0; i < 3; ++i) flags.push_back(Value::boolean(rng.chance(0.5)));
  row.add("flags", Value::array(std::move(flags)));
  row.add("desc", str(description(rng)));
  add_localised(row, rng, 0.4);
  return row.done();
}

Value monster_row(Rng& rng, std::size_t index) {
  Members row;
  // Monsters spell their identifiers ID and Name, where items use id and name; code that looks for
  // identifiers must know both.
  row.add("ID", num(500000 + static_cast<std::int64_t>(index)));
  // Only eight names exist, so they repeat in larger tables and the ID is what tells monsters
  // apart.
  row.add("Name", str(rng.pick(kMonsterNames)));
  const auto level = rng.between(1, 90);
  row.add("level", num(level));
  row.add("hp", num(level * rng.between(100, 120000)));
  row.add("mp", num(rng.between(0, 5000)));
  row.add("regen", real(rng.chance(0.005) ? std::numeric_limits<double>::quiet_NaN() : typed_real(rng)));
  // Up to 90 * 90 * 1000000 = 8.1 billion, past 32 bits; the product is computed in 64.
  row.add("exp", num(level * level * rng.between(10, 1000000)));
  Members resist;
  for (std::string_view element : {"fire", "ice", "lightning", "poison"}) {
    resist.add(element, real(static_cast<double>(rng.between(-50, 90)) / 100));
  }
  row.add("resist", resist.done());
  Members ai;
  ai.add("aggroRange", real(static_cast<double>(rng.between(10, 400)) / 10));
  ai.add("fleeBelow", real(static_cast<double>(rng.between(0, 30)) / 100));
  Array patterns;
  for (auto n = rng.between(1, 3); n > 0; --n) patterns.push_back(str(rng.pick(kPatterns)));
  ai.add("patterns", Value::array(std::move(patterns)));
  row.add("ai", ai.done());
  Array loot;
  const std::int64_t drop_count = rng.between(0, 4);
  for (std::int64_t j = 1; j <= drop_count; ++j) {
    Members drop;
    // The same Key in each entry, so only id separates the entries of one list. The ids restart at
    // 1 for each monster and are not unique across the table.
    drop.add("Key", str("loot"));
    drop.add("id", num(j));
    // Falls in the range of item ids but is not checked against the items made; in a small table
    // it may name none. Quest givers and reward items are drawn the same way.
    drop.add("item", num(100000 + rng.between(0, 20000)));
    drop.add("chance", real(typed_real(rng)));
    drop.add("min", num(1));
    drop.add("max", num(rng.between(1, 5)));
    loot.push_back(drop.done());
  }
  row.add("loot", Value::array(std::move(loot)));
  Array spawns;
  for (auto n = rng.between(1, 3); n > 0; --n) {
    Array point;
    for (int axis = 0; axis < 3; ++axis)
      point.push_back(real(static_cast<double>(rng.between(-400000, 400000)) / 100));
    spawns.push_back(Value::array(std::move(point)));
  }
  row.add("spawnPoints", Value::array(std::move(spawns)));
  row.add("boss", Value::boolean(rng.chance(0.05)));
  add_localised(row, rng, 0.3);
  return row.done();
}

Value quest_row(Rng& rng, std::size_t index) {
  Members row;
  // Real tables carry the odd copy-pasted duplicate name.
  const std::size_t name_index = (index % 500 == 499) ? index - 1 : index;
  row.add("name", str("quest_" + padded(name_index, 5)));
  row.add("title", str(concat({rng.pick(kPrefixes), " ", rng.pick(kQuestSteps)})));
  row.add("minLevel", num(rng.between(1, 80)));
  row.add("giver", num(500000 + rng.between(0, 5000)));
  Array steps;
  for (auto n = rng.between(1, 4); n > 0; --n) steps.push_back(str(rng.pick(kQuestSteps)));
  row.add("steps", Value::array(std::move(steps)));
  Members rewards;
  rewards.add("exp", num(rng.between(100, 5000000)));
  rewards.add("gold", num(rng.between(0, 100000)));
  Array items;
  for (auto n = rng.below(3); n > 0; --n) items.push_back(num(100000 + rng.between(0, 20000)));
  rewards.add("items", Value::array(std::move(items)));
  row.add("rewards", rewards.done());
  row.add("repeatable", Value::boolean(rng.chance(0.2)));
  // Null for about seven rows in ten; otherwise a whole number held as a real, so a writer must
  // decide how to show that it is not an integer.
  row.add("timeLimit", rng.chance(0.7) ? Value::null() : real(static_cast<double>(rng.between(60, 7200))));
  return row.done();
}

Value string_row(Rng& rng, std::size_t index) {
  // One index for both languages, so the Korean and English texts of a row say the same.
  const auto which = rng.below(kUiKorean.size());
  Members row;
  row.add("Key", str(concat({"UI_", rng.pick(kUiSections), "_", padded(index, 5)})));
  row.add("koKR", str(kUiKorean[which]));
  row.add("enUS", str(kUiEnglish[which]));
  add_localised(row, rng, 0.8);
  if (rng.chance(0.3)) row.add("maxWidth", num(rng.between(40, 600)));
  return row.done();
}

// Apart from tableVersion the values are fixed, so each generated table meets these edge cases,
// however few rows it has.
Value config_object(Rng& rng) {
  Members config;
  config.add("tableVersion", num(rng.between(1, 99)));
  // 23 digits, more than any 64-bit type holds; the next two members are the largest uint64 and
  // the smallest int64.
  config.add("maxGold", Value::integer_from_digits("99999999999999999999999"));
  config.add("goldCap", Value::integer_from_digits("18446744073709551615"));
  config.add("minInt", num(std::numeric_limits<std::int64_t>::min()));
  config.add("dropRateFloor", real(1e-05));
  config.add("expScale", real(1.5e+20));
  config.add("critBase", real(0.5));
  // This and the next two members put both infinities and a NaN in each table, so a reader without
  // support for them fails on the smallest one too.
  config.add("damageCap", real(std::numeric_limits<double>::infinity()));
  config.add("healFloor", real(-std::numeric_limits<double>::infinity()));
  config.add("unsetRatio", real(std::numeric_limits<double>::quiet_NaN()));
  Array curve;
  // Computed powers, 1.1, 1.21 and on to the 20th, whose doubles mostly need many digits to print
  // exactly.
  for (int level = 1; level <= 20; ++level) curve.push_back(real(std::pow(1.1, level)));
  config.add("expCurve", Value::array(std::move(curve)));
  Array regions;
  for (std::string_view region : {"KR", "JP", "CN", "RU", "EU"}) regions.push_back(str(region));
  config.add("enabledRegions", Value::array(std::move(regions)));
  config.add("motd", str("서버 점검 안내: 매주 목요일 06:00 ~ 10:00 (KST)"));
  config.add("patchNotesUrl", str("https://patch.zavrin.example/notes?lang=ko&v=42"));
  config.add("legacy", Value::null());
  config.add("maintenance", Value::boolean(false));
  return config.done();
}

// Share of each kind in a table, by bytes and by rows.
struct Share {
  // The two shares differ because rows differ in size: a monster row is long and a string row
  // short, so equal counts would not give equal bytes.
  RowKind kind;
  double bytes;
  double rows;
};
// Each column adds up to 1. Keep it so, or the byte target is missed and the last kind gets a
// wrong number of rows. The order here is the order of the arrays in the table.
constexpr std::array<Share, 5> kShares = {{
    {RowKind::Item, 0.35, 0.40},
    {RowKind::Skill, 0.15, 0.10},
    {RowKind::Monster, 0.25, 0.20},
    {RowKind::Quest, 0.10, 0.10},
    {RowKind::LocalString, 0.15, 0.20},
}};

}  // namespace

// The one place the array names are set; row_kind_named() searches through it, so the two cannot
// drift apart.
std::string_view array_name(RowKind kind) {
  switch (kind) {
    case RowKind::Item:
      return "Items";
    case RowKind::Skill:
      return "Skills";
    case RowKind::Monster:
      return "Monsters";
    case RowKind::Quest:
      return "Quests";
    case RowKind::LocalString:
      return "Strings";
  }
  return {};
}

// Gives nothing for members such as Config, which is how callers tell row arrays from the rest. A
// new kind must also be in kRowKinds, or its array is not recognised here.
std::optional<RowKind> row_kind_named(std::string_view name) {
  for (RowKind kind : kRowKinds) {
    if (array_name(kind) == name) return kind;
  }
  return std::nullopt;
}

Value make_row(RowKind kind, std::uint64_t table_seed, std::size_t index) {
  // Seeded from table seed, kind and index only, so a row is the same whatever was made before it,
  // and a longer table of one seed begins with the rows of a shorter one.
  Rng rng(mix_seed(table_seed, static_cast<std::uint64_t>(kind) + 1, index));
  switch (kind) {
    case RowKind::Item:
      return item_row(rng, index);
    case RowKind::Skill:
      return skill_row(rng, index);
    case RowKind::Monster:
      return monster_row(rng, index);
    case RowKind::Quest:
      return quest_row(rng, index);
    case RowKind::LocalString:
      return string_row(rng, index);
  }
  return Value();
}

Value generate_table(const TableShape& shape) {
  // Feeds the Config object alone; the rows seed themselves.
  Rng rng(mix_seed(shape.seed));
  Members table;
  table.add("version", num(12));
  table.add("build", str("2024.06.1-live"));
  table.add("Config", config_object(rng));

  // Used only to measure rows. Text written in another style will differ in size from the target.
  const TextStyle layout = TextStyle::plain();
  std::size_t rows_left = shape.row_count;
  for (std::size_t k = 0; k < kShares.size(); ++k) {
    const Share& share = kShares[k];
    Array rows;
    if (shape.row_count != 0) {
      const bool last = k + 1 == kShares.size();
      // The last kind takes what rounding left over, so the total is exact: 2 rows split 1, 0, 0,
      // 0, 1, and 5 rows split 2, 1, 1, 1, 0.
      std::size_t n =
          last ? rows_left
               : static_cast<std::size_t>(std::llround(share.rows * static_cast<double>(shape.row_count)));
      // Rounding up several shares could ask for more than is left, and the unsigned subtraction
      // below would then wrap.
      if (n > rows_left) n = rows_left;
      rows_left -= n;
      for (std::size_t i = 0; i < n; ++i) rows.push_back(make_row(share.kind, shape.seed, i));
    } else {
      // Rows sit two levels deep; each also costs a line break, its indent
      // and a comma.
      const double budget = share.bytes * static_cast<double>(shape.target_bytes);
      double used = 0;
      // Stops at the first row that reaches the budget, so each kind overshoots by less than one
      // row. A target of 0 makes no rows.
      for (std::size_t i = 0; used < budget; ++i) {
        Value row = make_row(share.kind, shape.seed, i);
        used += static_cast<double>(render_text(row, layout, 2).size() + layout.line_end.size() + 9);
        rows.push_back(std::move(row));
      }
    }
    // Added even when empty, so a table has all five arrays at any size.
    table.add(array_name(share.kind), Value::array(std::move(rows)));
  }
  return table.done();
}

// Looks at top-level arrays by name only, so nested lists such as loot do not count. Anything but
// an object counts as 0.
std::size_t count_rows(const Value& table) {
  std::size_t n = 0;
  if (!table.is_object()) return 0;
  for (const auto& [key, member] : table.as_object()) {
    if (row_kind_named(key) && member.is_array()) n += member.as_array().size();
  }
  return n;
}

}  // namespace zavrin::gen
