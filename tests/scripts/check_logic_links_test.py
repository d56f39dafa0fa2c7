#!/usr/bin/env python3
"""scripts/check-logic-links on small objects: a logic object calling a
screen's function or a widget library's is reported with the symbol; one
calling only the logic and the platform passes."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts',
                                      'check-logic-links'))
CXX = os.environ.get('CXX') or shutil.which('c++') or shutil.which('g++')

SOURCES = {
    # A screen's function, in the ui part.
    'screen.cpp': 'namespace ui { void showSale() {} }',
    # What a widget library defines.
    'widgets.cpp': 'namespace qt { void showWidget() {} }',
    # The logic's own function, beside a platform call the library defines.
    'logic_clean.cpp': 'namespace platform { void notify(); }\n'
                       'namespace logic { void total() {} void send() { platform::notify(); total(); } }',
    'logic_to_screen.cpp': 'namespace ui { void showSale(); }\n'
                           'namespace logic { void save() { ui::showSale(); } }',
    'logic_to_widgets.cpp': 'namespace qt { void showWidget(); }\n'
                            'namespace logic { void open() { qt::showWidget(); } }',
}


@unittest.skipIf(CXX is None, 'no C++ compiler')
class CheckLogicLinksTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        for name, text in SOURCES.items():
            with open(os.path.join(cls.dir, name), 'w') as f:
                f.write(text + '\n')
            obj = os.path.join(cls.dir, name.replace('.cpp', '.o'))
            subprocess.run([CXX, '-c', '-fPIC', '-o', obj, os.path.join(cls.dir, name)], check=True)
        cls.widgets = os.path.join(cls.dir, 'libwidgets.so')
        subprocess.run([CXX, '-shared', '-o', cls.widgets, os.path.join(cls.dir, 'widgets.o')], check=True)
        cls.ui = cls.listing('ui.txt', ['screen.o'])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    @classmethod
    def listing(cls, name, objects):
        path = os.path.join(cls.dir, name)
        with open(path, 'w') as f:
            f.write(''.join(os.path.join(cls.dir, o) + '\n' for o in objects))
        return path

    def check(self, *objects):
        logic = self.listing('logic.txt', list(objects))
        return subprocess.run([sys.executable, CHECK, '--logic', logic, '--ui', self.ui, '--widgets', self.widgets],
                              capture_output=True, text=True)

    def test_reports_each_reference_out_of_the_logic(self):
        cases = [
            ('a screen\'s function', 'logic_to_screen.o', 'ui::showSale()', 'un écran'),
            ('a widget library\'s', 'logic_to_widgets.o', 'qt::showWidget()', 'Qt Widgets'),
        ]
        for what, obj, symbol, kind in cases:
            with self.subTest(what):
                run = self.check('logic_clean.o', obj)
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                self.assertIn(f'{obj}: {symbol} ({kind})', run.stdout)
                self.assertNotIn('logic_clean.o', run.stdout)

    def test_passes_logic_that_stays_below_the_screens(self):
        run = self.check('logic_clean.o')
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(run.stdout, '')


if __name__ == '__main__':
    unittest.main()
