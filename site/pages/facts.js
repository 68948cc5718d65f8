// Fills in what the program told the page as window.tolvane. A page seen
// outside the program keeps its general text.
(function () {
  const facts = window.tolvane;
  const holds = (name) => {
    if (facts === undefined)
      return false;
    const value = facts[name];
    return Array.isArray(value) ? value.length > 0 : Boolean(value);
  };
  for (const element of document.querySelectorAll('[data-if]'))
    element.hidden = !holds(element.dataset.if);
  // Hidden when any of the facts it names holds.
  for (const element of document.querySelectorAll('[data-unless]'))
    element.hidden = element.dataset.unless.split(' ').some(holds);
  if (facts === undefined)
    return;
  for (const element of document.querySelectorAll('[data-fact]')) {
    const value = facts[element.dataset.fact];
    if (Array.isArray(value)) {
      element.replaceChildren(...value.map((text) => {
        const item = document.createElement('li');
        item.textContent = text;
        return item;
      }));
    } else if (typeof value === 'string') {
      element.textContent = value;
    }
  }
})();
