// The quote editor: windows drawn and priced from the company's catalogue, saved through
// the application's "vlQuote" handler. Server texts go in with textContent only.
(function () {
  'use strict';

  var T = window.vlQuoteTranslations || {};
  function t(text) { return Object.prototype.hasOwnProperty.call(T, text) ? T[text] : text; }
  function $(id) { return document.getElementById(id); }
  function el(tag, cls, text) {
    var node = document.createElement(tag);
    if (cls) node.className = cls;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function call(action, params) {
    if (!window.velmora || !window.velmora.callHandler)
      return Promise.reject(new Error('bridge'));
    return window.velmora.callHandler('vlQuote', action, params || {}).then(function (answer) {
      if (answer && typeof answer === 'object' && !Array.isArray(answer) && answer.error)
        throw new Error(answer.error);
      return answer;
    });
  }

  // ------------------------------------------------------------ catalogue and prices
  // Catalogue rows: Grupo (abertura, vidro, cor, estore), Codigo, Descricao, Referencia and
  // Preco (per square metre; for a colour, a percentage over the window).
  var catalog = { abertura: [], vidro: [], cor: [], estore: [] };

  function cents(text) {
    var m = /^\s*(-?)(\d+)(?:[.,](\d{1,2}))?\s*$/.exec(String(text || ''));
    if (!m) return 0;
    var value = parseInt(m[2], 10) * 100 + parseInt(((m[3] || '') + '00').slice(0, 2), 10);
    return m[1] ? -value : value;
  }
  // An amount as the page sends it and keeps it: whole cents written with a point.
  function money(c) {
    var sign = c < 0 ? '-' : '';
    c = Math.abs(c);
    return sign + Math.floor(c / 100) + '.' + ('0' + (c % 100)).slice(-2);
  }
  // The number marks of the page's language, the session's (as its texts): decimal mark,
  // grouping mark, minus sign and zero digit, from the engine's locale data. "pt" is Portugal's
  // Portuguese (Brazil's is "pt-BR").
  var marks = (function () {
    var found = { decimal: '.', group: ',', minus: '-', zero: 48 };
    try {
      var language = window.vlQuoteLocale || 'pt';
      var locale = language === 'pt' ? 'pt-PT' : language;
      new Intl.NumberFormat(locale, { minimumFractionDigits: 1 }).formatToParts(-1234567.5).forEach(function (part) {
        if (part.type === 'decimal') found.decimal = part.value;
        else if (part.type === 'group') found.group = part.value;
        else if (part.type === 'minusSign') found.minus = part.value;
      });
      found.zero = new Intl.NumberFormat(locale, { useGrouping: false }).format(0).charCodeAt(0);
    } catch (e) { /* no locale data: the point form */ }
    return found;
  })();
  // An amount as the user reads it: two decimals in the marks of the page's language, grouped
  // by thousands as the rest of the program groups them, written from the whole cents.
  function shownMoney(c) {
    var digits = String(Math.abs(c));
    while (digits.length < 3) digits = '0' + digits;
    var whole = digits.slice(0, -2);
    var groups = [];
    while (whole.length > 3) { groups.unshift(whole.slice(-3)); whole = whole.slice(0, -3); }
    groups.unshift(whole);
    var text = (groups.join(marks.group) + marks.decimal + digits.slice(-2)).replace(/[0-9]/g, function (d) {
      return String.fromCharCode(marks.zero + d.charCodeAt(0) - 48);
    });
    return (c < 0 ? marks.minus : '') + text;
  }
  // A server's amount (a point or a comma, any decimals) as the user reads it; a text that is no
  // such number as it came.
  function shownServerAmount(text) {
    var m = /^\s*(-?)(\d+)(?:[.,](\d*))?\s*$/.exec(String(text));
    if (!m) return String(text);
    var decimals = (m[3] || '') + '000';
    // Whole cents, halves away from zero; digit by digit, so no fraction is ever rounded.
    var c = parseInt(m[2] + decimals.slice(0, 2), 10) + (decimals.charAt(2) >= '5' ? 1 : 0);
    return shownMoney(m[1] ? -c : c);
  }
  function find(group, code) {
    var rows = catalog[group] || [];
    for (var i = 0; i < rows.length; i++) if (rows[i].Codigo === code) return rows[i];
    return null;
  }
  // Unit price in cents: opening, glass and shutter by area (at least half a square metre),
  // then the colour's percentage.
  function unitPrice(item) {
    var area = Math.max(item.width * item.height, 500000);
    var perM2 = 0;
    ['abertura', 'vidro', 'estore'].forEach(function (group, i) {
      var code = [item.openingType, item.glassMode, item.shutter][i];
      var row = find(group, code);
      if (row) perM2 += cents(row.Preco);
    });
    var base = Math.round(perM2 * area / 1000000);
    var colour = find('cor', item.color);
    var percent = colour ? cents(colour.Preco) : 0;
    return base + Math.round(base * percent / 10000);
  }

  // ------------------------------------------------------------ drawing
  var SVG = 'http://www.w3.org/2000/svg';
  var colours = { branco: '#f4f4f2', antracite: '#3c4248', madeira: '#8a5a33', preto: '#1e1e1e' };
  function svgNode(tag, attrs) {
    var node = document.createElementNS(SVG, tag);
    Object.keys(attrs).forEach(function (k) { node.setAttribute(k, String(attrs[k])); });
    return node;
  }
  // An elevation of the window: frame, sashes with the opening's marks, the shutter box.
  function drawing(item, size) {
    var maxSide = Math.max(item.width, item.height) || 1;
    var w = Math.max(30, Math.round(size * item.width / maxSide));
    var h = Math.max(30, Math.round(size * item.height / maxSide));
    var box = item.shutter && item.shutter !== 'sem' ? Math.round(h * 0.14) : 0;
    var svg = svgNode('svg', { width: w + 8, height: h + box + 8, viewBox: '0 0 ' + (w + 8) + ' ' + (h + box + 8) });
    var frame = colours[item.color] || '#d9dde2';
    var stroke = '#2b3a4a';
    if (box) svg.appendChild(svgNode('rect', { x: 4, y: 4, width: w, height: box, fill: '#b8c1cb', stroke: stroke }));
    svg.appendChild(svgNode('rect', { x: 4, y: 4 + box, width: w, height: h, fill: frame, stroke: stroke, 'stroke-width': 2 }));
    var sashes = item.openingType === 'correr' || item.width > 1400 ? 2 : 1;
    var inset = Math.max(4, Math.round(Math.min(w, h) * 0.06));
    var sw = (w - inset * (sashes + 1)) / sashes;
    for (var s = 0; s < sashes; s++) {
      var x = 4 + inset + s * (sw + inset), y = 4 + box + inset, sh = h - 2 * inset;
      var glass = item.glassMode === 'simples' ? '#d6ecf7' : (item.glassMode === 'triplo' ? '#a9d3ea' : '#bfe0f1');
      svg.appendChild(svgNode('rect', { x: x, y: y, width: sw, height: sh, fill: glass, stroke: stroke }));
      var mark = { stroke: stroke, 'stroke-width': 1, 'stroke-dasharray': '4 3', fill: 'none' };
      if (item.openingType === 'batente' || item.openingType === 'oscilobatente') {
        var hinge = (s % 2 === 0) ? x : x + sw;
        var far = (s % 2 === 0) ? x + sw : x;
        svg.appendChild(svgNode('polyline', Object.assign({ points: far + ',' + y + ' ' + hinge + ',' + (y + sh / 2) + ' ' + far + ',' + (y + sh) }, mark)));
      }
      if (item.openingType === 'oscilobatente')
        svg.appendChild(svgNode('polyline', Object.assign({ points: x + ',' + (y + sh) + ' ' + (x + sw / 2) + ',' + y + ' ' + (x + sw) + ',' + (y + sh) }, mark)));
      if (item.openingType === 'correr') {
        var dir = s === 0 ? 1 : -1, cy = y + sh / 2, cx = x + sw / 2;
        svg.appendChild(svgNode('line', { x1: cx - dir * sw * 0.25, y1: cy, x2: cx + dir * sw * 0.25, y2: cy, stroke: stroke, 'stroke-width': 2 }));
        svg.appendChild(svgNode('polyline', { points: (cx + dir * sw * 0.15) + ',' + (cy - 6) + ' ' + (cx + dir * sw * 0.25) + ',' + cy + ' ' + (cx + dir * sw * 0.15) + ',' + (cy + 6), stroke: stroke, 'stroke-width': 2, fill: 'none' }));
      }
    }
    return svg;
  }

  // ------------------------------------------------------------ state
  window.quoteItems = [];
  window.vlQuoteReadOnly = false;
  window.vlQuoteSavedFingerprint = JSON.stringify({ entidade: '', observacoes: '', items: [] });
  var quote = { documento: '0', stamp: '', entidade: '' };
  var working = false;

  window.vlQuoteFingerprint = function () {
    return JSON.stringify({ entidade: quote.entidade, observacoes: $('notes').value, items: window.quoteItems });
  };
  function markSaved() { window.vlQuoteSavedFingerprint = window.vlQuoteFingerprint(); }

  function status(text, error) {
    var s = $('status');
    s.textContent = text || '';
    s.className = error ? 'status error' : 'status';
  }

  function describe(item) {
    var parts = [];
    var opening = find('abertura', item.openingType);
    var glass = find('vidro', item.glassMode);
    var colour = find('cor', item.color);
    var shutter = find('estore', item.shutter);
    [opening, glass, colour, shutter].forEach(function (row) { if (row) parts.push(row.Descricao); });
    return item.width + ' × ' + item.height + ' mm · ' + parts.join(' · ');
  }

  function render() {
    var list = $('items');
    while (list.firstChild) list.removeChild(list.firstChild);
    var total = 0;
    if (!window.quoteItems.length) list.appendChild(el('div', 'empty', t('Sem janelas no orçamento.')));
    window.quoteItems.forEach(function (item, index) {
      var row = el('div', 'item');
      row.appendChild(drawing(item, 72));
      var text = el('div', 'text');
      text.appendChild(el('div', 'name', item.quantity + ' × ' + (item.description || t('Janela'))));
      text.appendChild(el('div', 'details', describe(item)));
      row.appendChild(text);
      var amount = cents(item.unitPrice) * item.quantity;
      total += amount;
      row.appendChild(el('div', 'amount', shownMoney(amount)));
      if (!window.vlQuoteReadOnly) {
        var remove = el('button', '', t('Remover'));
        remove.type = 'button';
        remove.addEventListener('click', function () { window.quoteItems.splice(index, 1); render(); });
        row.appendChild(remove);
      }
      list.appendChild(row);
    });
    $('total').textContent = shownMoney(total);
    $('quote-number').textContent = quote.documento && quote.documento !== '0' ? t('Orçamento') + ' ' + quote.documento : '';
    var ro = window.vlQuoteReadOnly;
    ['add-item', 'save', 'close-quote', 'new-quote', 'client', 'open-quotes'].forEach(function (id) { $(id).disabled = ro || working; });
    $('close-quote').disabled = ro || working || !quote.documento || quote.documento === '0';
    $('pdf').disabled = $('email').disabled = working || !quote.documento || quote.documento === '0';
    $('notes').readOnly = ro;
    preview();
  }

  function formItem() {
    var item = {
      width: parseInt($('width').value, 10) || 0,
      height: parseInt($('height').value, 10) || 0,
      quantity: parseInt($('quantity').value, 10) || 0,
      color: $('color').value,
      openingType: $('opening').value,
      openingDirection: $('opening').value === 'correr' ? 'horizontal' : 'esquerda',
      glassMode: $('glass').value,
      glassOuter: '4', glassInner: '4', glassGap: $('glass').value === 'simples' ? '0' : '16',
      shutter: $('shutter').value
    };
    var opening = find('abertura', item.openingType);
    item.reference = opening ? (opening.Referencia || opening.Codigo) : 'JANELA';
    item.description = opening ? opening.Descricao : t('Janela');
    item.unitPrice = money(unitPrice(item));
    return item;
  }

  function preview() {
    var box = $('preview');
    while (box.firstChild) box.removeChild(box.firstChild);
    var item = formItem();
    if (item.width > 0 && item.height > 0) box.appendChild(drawing(item, 130));
  }

  function fillSelect(select, rows, valueOf, textOf, placeholder) {
    while (select.firstChild) select.removeChild(select.firstChild);
    if (placeholder !== undefined) {
      var none = el('option', '', placeholder);
      none.value = '';
      select.appendChild(none);
    }
    rows.forEach(function (row) {
      var option = el('option', '', textOf(row));
      option.value = valueOf(row);
      select.appendChild(option);
    });
  }

  // Tab-separated lines: reference, description, quantity, height, width, unit price,
  // colour, opening, glass, shutter, box.
  function linesText() {
    return window.quoteItems.map(function (item) {
      return [item.reference, item.description, item.quantity, item.height, item.width, item.unitPrice,
              item.color, item.openingType, item.glassMode, item.shutter,
              item.shutter && item.shutter !== 'sem' ? '1' : '0']
        .map(function (v) { return String(v).replace(/[\t\n\r]/g, ' '); }).join('\t');
    }).join('\n');
  }

  function loadClients() {
    return call('Clientes').then(function (clients) {
      fillSelect($('client'), clients || [], function (c) { return c.entidade; },
                 function (c) { return c.entidade + ' · ' + c.nome; }, t('Escolha um cliente'));
      $('client').value = quote.entidade;
    });
  }

  function loadOpenQuotes() {
    if (!quote.entidade) { fillSelect($('open-quotes'), [], null, null, '—'); return Promise.resolve(); }
    return call('Documentos_Abertos', { Entidade: quote.entidade }).then(function (rows) {
      fillSelect($('open-quotes'), rows || [], function (r) { return r.documento || ''; },
                 function (r) {
                   return [r.numero || r.documento, r.data, r.valor ? shownServerAmount(r.valor) : r.valor]
                     .filter(Boolean).join(' · ');
                 }, '—');
      $('open-quotes').value = quote.documento !== '0' ? quote.documento : '';
    });
  }

  // Shows a saved quote (the payload of Linhas_Documento or an object of the application).
  function show(data, readOnly) {
    var saved = {};
    try { saved = typeof data.json === 'string' ? JSON.parse(data.json) : (typeof data.Json === 'string' ? JSON.parse(data.Json) : (data.json || data.Json || {})); } catch (e) { saved = {}; }
    window.quoteItems = Array.isArray(saved.items) ? saved.items : [];
    quote.documento = String(data.documento || data.Documento || '0');
    quote.stamp = String(data.Stamp || data.stamp || '');
    quote.entidade = String(data.entidade || data.Entidade || saved.entidade || quote.entidade || '');
    $('notes').value = String(data.observacoes || data.Observacoes || saved.observacoes || '');
    window.vlQuoteReadOnly = !!readOnly;
    $('client').value = quote.entidade;
    markSaved();
    render();
  }

  function openQuote(documento, readOnly) {
    status(t('A carregar…'));
    return call('Linhas_Documento', { Documento: String(documento) }).then(function (data) {
      show(data, readOnly);
      status('');
    });
  }

  function newQuote() {
    window.quoteItems = [];
    quote.documento = '0';
    quote.stamp = '';
    $('notes').value = '';
    window.vlQuoteReadOnly = false;
    markSaved();
    render();
  }

  function busy(promise) {
    working = true;
    render();
    return promise.then(function (v) { working = false; render(); return v; },
                        function (e) { working = false; render(); status(e.message, true); });
  }

  function save() {
    if (!quote.entidade) { status(t('Escolha um cliente antes de gravar.'), true); return Promise.resolve(); }
    if (!window.quoteItems.length) { status(t('Sem janelas no orçamento.'), true); return Promise.resolve(); }
    var json = JSON.stringify({ entidade: quote.entidade, observacoes: $('notes').value, items: window.quoteItems });
    return busy(call('Gravar', {
      Entidade: quote.entidade, Documento: quote.documento || '0', Observacoes: $('notes').value,
      Json: json, Linhas: linesText(), Stamp: quote.stamp
    }).then(function (answer) {
      if (!answer.ok) { status(t('O servidor não gravou o orçamento.'), true); return; }
      if (answer.documento !== undefined && answer.documento !== null) quote.documento = String(answer.documento);
      if (answer.Stamp !== undefined && answer.Stamp !== null) quote.stamp = String(answer.Stamp);
      markSaved();
      status(t('Orçamento gravado.'));
      return loadOpenQuotes();
    }));
  }

  function closeQuote() {
    return busy(call('Fechar_Orcamento', { Documento: quote.documento, Stamp: quote.stamp }).then(function () {
      status(t('Orçamento fechado.'));
      newQuote();
      return loadOpenQuotes();
    }));
  }

  // ------------------------------------------------------------ the application's functions
  // The application's open argument: the quote's number, client and notes beside its saved data.
  function opened(arg) {
    if (!arg || typeof arg !== 'object') throw new Error('argument');
    var data = {};
    var saved = arg.data && typeof arg.data === 'object' ? arg.data : {};
    Object.keys(saved).forEach(function (k) { data[k] = saved[k]; });
    data.documento = arg.documento;
    if (arg.entidade !== undefined && arg.entidade !== 'null') data.entidade = arg.entidade;
    data.observacoes = arg.observacoes;
    return data;
  }
  window.vlQuoteOpenConsultation = function (arg) {
    show(opened(arg), true);
  };
  window.vlQuoteOpenHistory = function (arg) {
    show(opened(arg), false);
    if (arg.copy) {
      quote.documento = '0';
      quote.stamp = '';
      if (arg.entidade !== undefined) quote.entidade = String(arg.entidade);
      $('client').value = quote.entidade;
      render();
    }
  };
  window.vlQuoteDrawSaved = function (items) {
    return (Array.isArray(items) ? items : []).map(function (item) {
      var holder = document.createElement('div');
      holder.appendChild(drawing(item || {}, 200));
      var svg = holder.firstChild;
      svg.setAttribute('xmlns', SVG);
      return new XMLSerializer().serializeToString(svg);
    });
  };
  window.vlQuoteSavedDetails = function (items) {
    return (Array.isArray(items) ? items : []).map(function (item) {
      item = item || {};
      return { width: item.width, height: item.height, color: item.color, openingType: item.openingType,
               openingDirection: item.openingDirection, glassMode: item.glassMode, glassOuter: item.glassOuter,
               glassInner: item.glassInner, glassGap: item.glassGap, shutter: item.shutter };
    });
  };

  // ------------------------------------------------------------ start
  function wire() {
    Array.prototype.forEach.call(document.querySelectorAll('[data-t]'), function (node) {
      node.textContent = t(node.getAttribute('data-t'));
    });
    document.documentElement.lang = window.vlQuoteLocale || 'pt';
    ['width', 'height', 'quantity', 'opening', 'glass', 'color', 'shutter'].forEach(function (id) {
      $(id).addEventListener('input', preview);
      $(id).addEventListener('change', preview);
    });
    $('add-item').addEventListener('click', function () {
      var item = formItem();
      if (item.width < 200 || item.height < 200 || item.width > 6000 || item.height > 6000 || item.quantity < 1) {
        status(t('Medidas inválidas.'), true);
        return;
      }
      window.quoteItems.push(item);
      status('');
      render();
    });
    $('client').addEventListener('change', function () {
      quote.entidade = $('client').value;
      loadOpenQuotes().catch(function (e) { status(e.message, true); });
    });
    $('open-quotes').addEventListener('change', function () {
      var documento = $('open-quotes').value;
      if (documento) busy(openQuote(documento, false));
    });
    $('new-quote').addEventListener('click', newQuote);
    $('save').addEventListener('click', save);
    $('close-quote').addEventListener('click', closeQuote);
    $('pdf').addEventListener('click', function () { busy(call('PDF', { Documento: quote.documento })); });
    $('email').addEventListener('click', function () { busy(call('Email', { Documento: quote.documento })); });
  }

  function start() {
    wire();
    render();
    call('Catalogo_Precos').then(function (rows) {
      catalog = { abertura: [], vidro: [], cor: [], estore: [] };
      (rows || []).forEach(function (row) { if (catalog[row.Grupo]) catalog[row.Grupo].push(row); });
      var byText = function (r) { return r.Descricao || r.Codigo; };
      var byCode = function (r) { return r.Codigo; };
      fillSelect($('opening'), catalog.abertura, byCode, byText);
      fillSelect($('glass'), catalog.vidro, byCode, byText);
      fillSelect($('color'), catalog.cor, byCode, byText);
      fillSelect($('shutter'), catalog.estore, byCode, byText);
      render();
    }).catch(function (e) { status(e.message, true); });
    loadClients().catch(function (e) { status(e.message, true); });
    // Ready for the application's calls: the functions above are defined.
    call('Editor_Pronto').catch(function () {});
  }

  window.vlQuoteEditor = { save: save, closeQuote: closeQuote, newQuote: newQuote, linesText: linesText, quote: quote,
                           setClient: function (c) { quote.entidade = String(c); $('client').value = quote.entidade; } };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start); else start();
})();
