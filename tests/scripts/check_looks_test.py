#!/usr/bin/env python3
"""scripts/check-looks on a small tree: each bad line, planted alone in a
screen, is reported at its line; good lines, the theme and the palette pass."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts',
                                      'check-looks'))

SCREEN = 'app/sales/ui/sale_screen.cpp'
HEAD = '#include "sales/ui/sale_screen.h"\n\nnamespace zerya::ui {\n\n'

# (what, the line, what the report says).
BAD = [
    ('a QRgb constant', 'constexpr QRgb kPaidGreen = 0xFF388E3C;', 'colour literal 0xFF388E3C'),
    ('a QRgb without alpha', 'return QColor(0x388E3C);', 'colour literal 0x388E3C'),
    ('a translucent scrim', 'constexpr QRgb kScrim = 0x8A000000u;', 'colour literal'),
    ('QColor of hex numbers', 'const QColor kRed(0xE4, 0x32, 0x2B);', 'colour written as numbers'),
    ('QColor of decimals with alpha', 'p.setBrush(QColor(0, 0, 0, 40));', 'colour written as numbers'),
    ('a braced QColor', 'const QColor grey{158, 158, 158};', 'colour written as numbers'),
    ('QColor::fromRgb of numbers', 'return QColor::fromRgb(0x4C, 0xAF, 0x50);', 'colour written as numbers'),
    ('QColor::fromRgba of a literal', 'return QColor::fromRgba(0xFFE4322B);', 'colour literal 0xFFE4322B'),
    ('qRgb of numbers', 'const QRgb ink = qRgb(26, 35, 126);', 'colour written as numbers'),
    ('a hex colour in a style sheet', 'w->setStyleSheet(QStringLiteral("color: #E4322B;"));', '"#E4322B"'),
    ('rgba( in a style sheet', 'w->setStyleSheet(QStringLiteral("background: rgba(0,0,0,140);"));', '"rgba("'),
    ('rgb( in a style sheet', 'w->setStyleSheet("border: 1px solid rgb(%1, %2, %3);");', '"rgb("'),
    ('margins of numbers', 'lay->setContentsMargins(12, 10, 12, 10);', 'setContentsMargins with the number 12'),
    ('one number among tokens', 'lay->setContentsMargins(theme::space::m, 10, 0, 0);', 'number 10'),
    ('a spacing', 'lay->setSpacing(10);', 'setSpacing with the number 10'),
    ('a horizontal spacing', 'grid->setHorizontalSpacing(6);', 'setHorizontalSpacing'),
    ('a vertical spacing', 'grid->setVerticalSpacing(6);', 'setVerticalSpacing'),
    ('an added spacing', 'col->addSpacing(72);', 'addSpacing with the number 72'),
    ('a negative spacing', 'col->addSpacing(-4);', 'number -4'),
    ('arithmetic on numbers alone', 'col->addSpacing(8 + 4);', 'number 8 + 4'),
    ('a QMargins', 'const QMargins room(0, 8, 0, 8);', 'QMargins with the number 8'),
    ('a QMargins temporary', 'w->setContentsMargins(QMargins(0, 8, 0, 8));', 'QMargins'),
    ('a spacing after a digit separator', "constexpr qint64 kBoundMs = 20'000; lay->setSpacing(10);", 'number 10'),
    ('a call over two lines', 'lay->setContentsMargins(0,\n                        6, 0, 0);', 'number 6'),
]

# Lines that pass: tokens, zeros, masks, named colours, comments, other strings.
GOOD = [
    'const QColor paid = theme::settledGreen();',
    'p.setBrush(theme::black(40));',
    'QColor ink(Qt::black);',
    'const QColor c = QColor::fromRgba(palette::kBrandRed);',
    'lay->setContentsMargins(0, 0, 0, 0);',
    'lay->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);',
    'col->addSpacing(theme::space::xs + 2);',
    'col->addSpacing(kFloatingButtonRoom);',
    'lay->setSpacing(0);',
    'const QMargins none(0, 0, 0, 0);',
    'body.box(std::move(inner), {}, rule, QMarginsF(10, 8, 10, 8)); // paper, in points',
    'const int priority = order.fetch_add(1) & 0x3fffffff;',
    'return int(qHash(text, 0) & 0x7fffffffu);',
    'return QColor::fromRgba(0xFF000000u | value);',
    'const quint32 small = 0xFF;',
    'const quint64 big = 0x123456789;',
    '// constexpr QRgb kOld = 0xFF388E3C; setSpacing(10) in a comment',
    '/* QColor(0, 0, 0) and\n   setContentsMargins(12, 10, 12, 10) */',
    'label->setText(QStringLiteral("N° #12 de la liste, setSpacing(10)"));',
    'const QString url = QStringLiteral("https://example.org/#top"); // rgba(',
    "const char quote = '\"'; lay->setSpacing(0);",
    "constexpr qint64 kDayMs = 86'400'000; const char16_t sep = u'\\''; lay->setSpacing(0);",
    'w->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::settledGreen())));',
    'const QRgb value = colour.rgba();',
    'QColor grey = QColor(kGreyValue);',
]


def write(root, path, text):
    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
    with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
        f.write(text)


def run_check(root):
    done = subprocess.run([sys.executable, CHECK, '--root', root], capture_output=True, text=True, timeout=60)
    return done.returncode, [line for line in done.stdout.splitlines() if line]


class CheckLooksTest(unittest.TestCase):
    def check_screen(self, body, extra=None):
        with tempfile.TemporaryDirectory(prefix='check-looks-') as root:
            write(root, SCREEN, HEAD + body + '\n\n} // namespace zerya::ui\n')
            for path, text in (extra or {}).items():
                write(root, path, text)
            return run_check(root)

    def test_good_lines_pass(self):
        self.assertEqual(self.check_screen('\n'.join(GOOD)), (0, []))

    def test_each_bad_line_is_reported_at_its_line(self):
        line = HEAD.count('\n') + 1
        for what, bad, words in BAD:
            with self.subTest(what):
                status, lines = self.check_screen(bad)
                self.assertEqual(status, 1)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(f'{SCREEN}:{line}: '), lines[0])
                self.assertIn(words, lines[0])

    def test_a_bad_line_among_good_ones_is_found_at_its_own_line(self):
        body = '\n'.join(GOOD[:5] + ['lay->setSpacing(10);'] + GOOD[5:])
        status, lines = self.check_screen(body)
        self.assertEqual(status, 1)
        self.assertEqual([l.split(': ')[0] for l in lines], [f'{SCREEN}:{HEAD.count(chr(10)) + 6}'])

    def test_the_theme_and_the_palette_may_name_values(self):
        values = 'constexpr QRgb kGreen = 0xFF388E3C;\nQColor red() { return QColor(0xE4, 0x32, 0x2B); }\n'
        extra = {'app/common/theme/zerya_theme.cpp': values, 'app/common/models/palette.h': values,
                 'tests/sales/sale_screen_test.cpp': values}
        self.assertEqual(self.check_screen('', extra), (0, []))
        status, lines = self.check_screen('', {'app/common/models/tenant.h': values})
        self.assertEqual(status, 1)
        self.assertEqual([l.split(': ')[0] for l in lines],
                         ['app/common/models/tenant.h:1', 'app/common/models/tenant.h:2'])


if __name__ == '__main__':
    unittest.main()
