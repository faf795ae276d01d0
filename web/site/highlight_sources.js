// node highlight_sources.js FROM TO PAGE...: copies each page from FROM to
// TO, with the program's source in it (the <code id="source"> block, as
// escaped HTML) highlighted as C++ by Debian's highlight.js, so that the
// pages carry their highlighting and download no highlighter.
'use strict';
const fs = require('fs');
const path = require('path');

// highlight.js 10 and later call the library without its languages
// lib/core, 9 lib/highlight; 11 (the one with highlightElement) takes the
// language as an option, the others as the first argument.
function load_highlighter() {
    let hljs;
    try {
        hljs = require('highlight.js/lib/core');
    } catch (e) {
        hljs = require('highlight.js/lib/highlight');
    }
    hljs.registerLanguage('cpp', require('highlight.js/lib/languages/cpp'));
    return hljs.highlightElement ? (code) => hljs.highlight(code, {language: 'cpp'}).value
                                 : (code) => hljs.highlight('cpp', code).value;
}

function unescaped(html) {
    return html.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"')
        .replace(/&#39;/g, "'").replace(/&amp;/g, '&');
}

const [from, to, ...pages] = process.argv.slice(2);
const highlight = load_highlighter();
const block = /(<code id="source" class="language-cpp">)([\s\S]*?)(<\/code>)/;
for (const page of pages) {
    const text = fs.readFileSync(path.join(from, page), 'utf8');
    const result = text.replace(block, (all, open, code, close) =>
        open.replace('class="', 'class="hljs ') + highlight(unescaped(code)) + close);
    fs.writeFileSync(path.join(to, page), result);
}
