# Gives the workbook f (written by openpyxl) a first sheet of another writer,
# whose elements all carry a prefix: head, the rows cells and tail, with the
# shared strings shared.
import zipfile
z = zipfile.ZipFile(f); parts = {n: z.read(n) for n in z.namelist()}; z.close()
ns = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
parts['xl/sharedStrings.xml'] = ('<x:sst xmlns:x="%s">' % ns
                                 + ''.join('<x:si><x:t>%s</x:t></x:si>' % t for t in shared) + '</x:sst>').encode()
parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace(
    b'</Types>', b'<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                 b'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
parts['xl/_rels/workbook.xml.rels'] = parts['xl/_rels/workbook.xml.rels'].replace(
    b'</Relationships>', b'<Relationship Id="rIdShared" Type="http://schemas.openxmlformats.org/officeDocument/'
                         b'2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
parts['xl/worksheets/sheet1.xml'] = ('<?xml version="1.0" encoding="UTF-8"?>\n<x:worksheet xmlns:x="%s">' % ns
                                     + head + '\n<x:sheetData>\n' + cells + '\n</x:sheetData>' + tail
                                     + '</x:worksheet>').encode()
z = zipfile.ZipFile(f, 'w'); [z.writestr(n, d) for n, d in parts.items()]; z.close()
