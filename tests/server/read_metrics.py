#!/usr/bin/python3
"""Reads a /metrics page with the Prometheus client's own text-format parser and prints what it
found as one JSON object: {family: {"type": TYPE, "samples": [[name, labels, value], ...]}}.

Stricter than the parser alone: a family without a TYPE line, or the same family twice, is an
error (exit 1), because a scraper would file such samples wrongly.
"""
import json
import sys

from prometheus_client.parser import text_string_to_metric_families


def main():
    with open(sys.argv[1], encoding='utf-8') as page:
        text = page.read()
    families = {}
    for family in text_string_to_metric_families(text):
        if family.type in ('unknown', 'untyped'):
            print(f'{family.name}: no TYPE line', file=sys.stderr)
            return 1
        if family.name in families:
            print(f'{family.name}: declared twice', file=sys.stderr)
            return 1
        families[family.name] = {
            'type': family.type,
            'samples': [[s.name, s.labels, s.value] for s in family.samples],
        }
    print(json.dumps(families))
    return 0


if __name__ == '__main__':
    sys.exit(main())
