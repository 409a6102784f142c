// Reads one table of an Access file with the mdb-reader package (a reader we
// did not write) and prints {tables, rowCount, columns, rows} as JSON.
import MDBReader from "mdb-reader";
import { readFileSync } from "fs";

const [file, table] = process.argv.slice(2);
const reader = new MDBReader(readFileSync(file));
const t = reader.getTable(table);
const columns = t.getColumnNames();
const rows = t.getData().map((r) => columns.map((c) => r[c]));
console.log(JSON.stringify({ tables: reader.getTableNames(), rowCount: t.rowCount, columns, rows }));
