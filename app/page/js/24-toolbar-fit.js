// The toolbar stands in one row only when all ten controls fit in it; when
// they do not (and always at 1300 px or narrower, by the style rules) it takes
// the four-column layout. Whether they fit depends on the fonts at hand, so it
// is measured rather than guessed from the window width.
function fitToolbar() {
  const bar = document.querySelector('.toolbar');
  bar.classList.remove('stacked');
  if (bar.scrollWidth > bar.clientWidth + 0.5) bar.classList.add('stacked');
}
