// The whole-collection export as a mongosh user would write it, like
// manual.py's pymongo version: every document of DB.COLL (from the
// environment: LANSCRY_BENCH_DB, LANSCRY_BENCH_COLL) as relaxed Extended
// JSON indented two spaces, written to LANSCRY_BENCH_OUT.
const fs = require('fs');

const env = process.env;
const docs = db.getSiblingDB(env.LANSCRY_BENCH_DB).getCollection(env.LANSCRY_BENCH_COLL)
  .find().toArray();
fs.writeFileSync(env.LANSCRY_BENCH_OUT, EJSON.stringify(docs, null, 2, { relaxed: true }) + '\n');
