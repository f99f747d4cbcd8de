#!/usr/bin/env python3
"""Zips one folder as the single top folder of the archive, the same bytes for the same files:
entries in name order, each dated SOURCE_DATE_EPOCH (in UTC), with its permission bits and no
owner, host or access-time fields.

Usage: zip-folder.py FOLDER ARCHIVE
"""
import os
import sys
import time
import zipfile


def main(folder: str, archive: str) -> None:
    stamp = time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"]))[:6]
    top = os.path.basename(os.path.normpath(folder))
    names = sorted(
        os.path.relpath(os.path.join(parent, name), folder)
        for parent, _, files in os.walk(folder)
        for name in files)
    with zipfile.ZipFile(archive, "w") as out:
        for name in names:
            path = os.path.join(folder, name)
            entry = zipfile.ZipInfo(f"{top}/{name}", date_time=stamp)
            entry.external_attr = (os.stat(path).st_mode & 0o777 | 0o100000) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as data:
                out.writestr(entry, data.read(), compresslevel=9)


if __name__ == "__main__":
    main(*sys.argv[1:])
