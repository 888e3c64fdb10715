// The demo practice's notes: what a clinician of a small-animal clinic would
// get back from the note writer, with the discharge text for the client.

export interface SampleNote {
  summary: string;
  renderedMarkdown: string;
  dischargeMarkdown: string;
}

export const APPETITE_RECHECK: SampleNote = {
  summary: "Appetite recheck for Miso: eating well again after the mirtazapine course, weight up 0.2 kg.",
  renderedMarkdown: `## Subjective
Owner reports Miso has been eating her full portion of wet food twice daily since day three of the mirtazapine course. No vomiting or diarrhoea. Drinking normally. More active at home and grooming again.

## Objective
- **Weight:** 4.4 kg (4.2 kg at last visit)
- **Temperature:** 38.4 °C; **Heart rate:** 180 bpm; **Respiratory rate:** 28 breaths/min
- Bright, alert and responsive. Mucous membranes pink and moist, capillary refill under 2 s.
- Mild tartar on the upper premolars, unchanged. Abdomen soft and non-painful on palpation.

## Assessment
Inappetence resolved. Weight gain consistent with normal intake. Dental tartar mild and not currently causing discomfort.

## Plan
- Stop mirtazapine; no further doses needed.
- Continue current diet; introduce dental kibble as a treat.
- Weigh again in 4 weeks at a nurse visit.
- Dental cleaning to be discussed at the next wellness visit.`,
  dischargeMarkdown: `Miso is eating well again and has put on a little weight, which is exactly what we hoped for.

- You can stop the appetite medication (mirtazapine) now.
- Keep feeding her usual wet food. Dental kibble is fine as a treat.
- Please book a quick weigh-in with our nurses in about 4 weeks.

Call us if she stops eating for more than a day, or if she vomits more than once.`,
};

export const INCISION_CHECK: SampleNote = {
  summary: "Ten-day incision check after Bodhi's skin mass removal: healing well, sutures removed.",
  renderedMarkdown: `## Subjective
Ten days after removal of a skin mass from the left flank. Owner reports Bodhi has worn the cone at night and has not licked the wound. Eating and drinking normally, bright at home. Pain relief finished three days ago.

## Objective
- **Weight:** 31.8 kg
- Incision 6 cm, left flank: edges well apposed, no swelling, redness or discharge. Non-painful on palpation.
- **Temperature:** 38.6 °C. Heart and lungs normal on auscultation.
- Histopathology: benign lipoma with clean margins.

## Assessment
Uncomplicated healing of the surgical site. Benign lipoma, completely removed.

## Plan
- Sutures removed today.
- Cone no longer needed.
- Normal exercise may resume in 3 days; no swimming for one week.
- No further follow-up needed for this mass; check other lumps at the annual visit.`,
  dischargeMarkdown: `Bodhi's wound has healed nicely and the stitches are out. The lump we removed was a harmless fatty lump (lipoma), and it was removed completely.

- He no longer needs the cone.
- Short lead walks for the next 3 days, then normal exercise.
- No swimming for one week.

Please call us if the wound opens, swells or starts to leak.`,
};

export const ANNUAL_WELLNESS: SampleNote = {
  summary: "Annual wellness visit for Miso with vaccines; mild dental tartar and a reduced appetite noted.",
  renderedMarkdown: `## Subjective
Presented for her annual wellness visit and vaccines. Indoor cat. Owner has noticed she leaves part of her food over the last two weeks. No vomiting, normal litter box habits.

## Objective
- **Weight:** 4.2 kg (4.5 kg four months ago)
- **Temperature:** 38.5 °C; **Heart rate:** 190 bpm; no murmur.
- Mild tartar on the upper premolars, mild gingivitis. Otherwise unremarkable physical examination.
- Blood panel: within normal limits.

## Assessment
Healthy adult cat with mild dental disease. Reduced appetite with a 7 % weight loss; bloodwork normal.

## Plan
- FVRCP vaccine given today.
- Mirtazapine transdermal, 2 mg once daily for 14 days.
- Appetite recheck in 2 months, sooner if intake drops.
- Discuss dental cleaning once appetite has improved.`,
  dischargeMarkdown: `Miso had her yearly check and vaccine today. Her blood tests came back normal.

- Rub the appetite gel (mirtazapine) on the inside of her ear tip once a day for 14 days. Wear a glove.
- Offer her favourite wet food in small portions.
- Please come back for an appetite check in about 2 months.

Some cats are quiet for a day after vaccines. Call us if she is very sleepy, vomits, or has swelling in the face.`,
};

export const NEW_PATIENT_EXAM: SampleNote = {
  summary: "New-patient examination for Miso, a 6-year-old spayed cat adopted from a shelter; healthy.",
  renderedMarkdown: `## Subjective
New patient, adopted from a shelter two weeks ago. Six-year-old spayed domestic shorthair. Shelter records show vaccines given 10 months ago and a negative FeLV/FIV test. Settling in well, eating dry and wet food, using the litter box.

## Objective
- **Weight:** 4.5 kg; body condition score 5/9
- **Temperature:** 38.3 °C; **Heart rate:** 176 bpm; **Respiratory rate:** 26 breaths/min
- Ears clean, eyes clear. Mild tartar on the upper premolars.
- Microchip scanned and present.

## Assessment
Healthy adult cat in good body condition. Mild dental tartar without gingivitis.

## Plan
- Microchip registration updated to the new owner.
- Flea and worm prevention started (selamectin spot-on, monthly).
- Vaccines due in two months at the annual visit.
- Dental home care discussed.`,
  dischargeMarkdown: `Welcome to the clinic, Miso! She is a healthy cat and is settling in well.

- Apply the flea and worm spot-on once a month, on the skin at the back of the neck.
- Her next vaccines are due in about two months; we will send a reminder.
- We have updated her microchip with your details.`,
};

export const DERMATOLOGY_RECHECK: SampleNote = {
  summary: "Dermatology recheck for Juniper: itching much improved on oclacitinib, ear infection resolved.",
  renderedMarkdown: `## Subjective
Recheck of atopic dermatitis and a right ear infection after three weeks of treatment. Owner reports much less scratching and no night-time licking. Ear drops finished four days ago.

## Objective
- **Weight:** 22.4 kg
- Skin: mild redness on the ventral abdomen, much improved; no new lesions.
- Right ear canal clean; cytology shows no yeast or bacteria.
- Left ear normal.

## Assessment
Atopic dermatitis well controlled. Right otitis externa resolved.

## Plan
- Continue oclacitinib at the maintenance dose, once daily.
- Ear cleaner once weekly.
- Recheck in 3 months, or sooner if the itching returns.`,
  dischargeMarkdown: `Juniper's skin and ear are much better.

- Keep giving the itch tablet (oclacitinib) once a day with food.
- Clean her ears once a week with the ear cleaner.
- Book a skin check in 3 months.

Call us if the scratching comes back or her ear starts to smell.`,
};
