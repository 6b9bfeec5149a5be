// The query documents the clients switches send, as canonical Extended JSON:
// it keeps field order and shows the booleans as booleans, so the whole
// document is pinned down.
#pragma once

namespace cmd {

inline constexpr char kAll[] = "{ }";
inline constexpr char kFixed[] = R"({ "$and" : [ { "use_fixedip" : { "$exists" : true } }, )"
                                 R"({ "use_fixedip" : { "$eq" : true } } ] })";
inline constexpr char kDynamic[] =
    R"({ "$or" : [ { "use_fixedip" : { "$not" : { "$exists" : true } } }, )"
    R"({ "use_fixedip" : { "$ne" : true } } ] })";

}  // namespace cmd
