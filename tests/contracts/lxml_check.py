"""Reads every NAME.xml of a folder with lxml (no DTD, no entities, no network) and compares the
text of its last element whose local name is Placa with NAME.txt (UTF-8, exact bytes).
Prints one line per file that does not parse or differs; exits 1 if any."""
import os
import sys

from lxml import etree


def main(folder):
    parser = etree.XMLParser(resolve_entities=False, no_network=True, load_dtd=False, huge_tree=False)
    failures = []
    names = sorted(n[:-4] for n in os.listdir(folder) if n.endswith('.xml'))
    for name in names:
        with open(os.path.join(folder, name + '.xml'), 'rb') as f:
            data = f.read()
        with open(os.path.join(folder, name + '.txt'), 'rb') as f:
            expected = f.read().decode('utf-8')
        try:
            root = etree.fromstring(data, parser)
        except etree.XMLSyntaxError as e:
            failures.append(f'{name}: lxml refuses it: {e}')
            continue
        found = root.xpath('//*[local-name()="Placa"]')
        if not found:
            failures.append(f'{name}: no Placa element')
            continue
        text = found[-1].text or ''
        if text != expected:
            failures.append(f'{name}: Placa is {text!r}, expected {expected!r}')
    for line in failures:
        print(line)
    print(f'{len(names)} documents, {len(failures)} failures')
    return 1 if failures or not names else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
