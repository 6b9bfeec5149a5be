// The query documents of the clients command: all client records, only
// those with a fixed address, or only those without one.
#pragma once

#include "db/bson_document.h"

namespace cmd {

// Neither switch: {}. fixedOnly: use_fixedip exists and is true ("$and").
// dynamicOnly, with or without fixedOnly: use_fixedip is missing or anything
// but true ("$or"). The values written true are BSON booleans.
db::BsonDocument ClientsFilter(bool fixedOnly, bool dynamicOnly);

}  // namespace cmd
