# Reads a backup file the way another program would: Python's own zipfile and json.
# Arguments: the ZIP, then the packing time as year month day hour minute second.
# Prints "ok" and the record total, or fails with the broken promise.
import hashlib
import json
import sys
import zipfile

NAMES = ["metadata.json", "items.json", "sales.json", "parties.json", "ledger_entries.json", "expenses.json",
         "business_info.json", "batches.json", "doctors.json", "stock_movements.json"]

archive = zipfile.ZipFile(sys.argv[1])
packed_at = tuple(int(part) for part in sys.argv[2:8])
assert archive.testzip() is None, "a member fails its CRC"
members = archive.infolist()
assert [m.filename for m in members] == NAMES, [m.filename for m in members]
texts = {}
for member in members:
    assert member.compress_type == zipfile.ZIP_DEFLATED, member.filename
    assert member.date_time == packed_at, (member.filename, member.date_time)
    assert "/" not in member.filename
    texts[member.filename] = archive.read(member)

documents = {}
for name, text in texts.items():
    assert not text.startswith(b"\xef\xbb\xbf"), name + " has a byte-order mark"
    documents[name] = json.loads(text.decode("utf-8", errors="strict"))

metadata = documents["metadata.json"]
digest = hashlib.sha256(b"".join(texts[name] for name in NAMES[1:])).hexdigest()
assert metadata["payload_sha256"] == digest, "digest"
assert metadata["total_records"] == metadata["record_counts"]
assert list(metadata["record_counts"]) == ["items", "sales", "parties", "ledger_entries", "expenses", "batches",
                                           "doctors", "stock_movements"]
for key, count in metadata["record_counts"].items():
    assert len(documents[key + ".json"]) == count, key
print("ok", sum(metadata["record_counts"].values()))
