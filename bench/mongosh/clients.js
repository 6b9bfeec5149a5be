// The `clients` listing as a mongosh user would write it, like manual.py's
// pymongo version: every client record of ace.user, the four columns as
// text, sorted by address (IPv4 addresses by number, anything else after
// them by text), printed as padded columns two spaces apart.
const net = require('net');

const FIELDS = ['fixed_ip', 'name', 'hostname', 'mac'];

function addressKey(text) {
  if (!net.isIPv4(text)) return [1, 0, text];
  const number = text.split('.').reduce((sum, part) => sum * 256 + Number(part), 0);
  return [0, number, ''];
}

function byAddress(a, b) {
  const [ka, kb] = [addressKey(a[0]), addressKey(b[0])];
  for (let i = 0; i < ka.length; i++) {
    if (ka[i] < kb[i]) return -1;
    if (ka[i] > kb[i]) return 1;
  }
  return 0;
}

const rows = db.getSiblingDB('ace').user.find().toArray()
  .map((doc) => FIELDS.map((f) => (f in doc ? String(doc[f]) : '')));
rows.sort(byAddress);
const widths = FIELDS.map((_, i) => Math.max(0, ...rows.map((r) => r[i].length)));
print(rows.map((r) => r.map((c, i) => c.padEnd(widths[i])).join('  ')).join('\n'));
